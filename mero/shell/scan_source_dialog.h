// The choice of the scanner: CScanSourceDialog lists the sources the
// source manager offers (the folder source and the SANE devices by maker
// and model, with the device's name) with the chosen one selected; "Ok" or
// a double click takes the selected source, "Abbrechen" keeps the old one.
// Asking the manager for its sources probes the machine, which takes
// seconds with some scanner drivers: the dialog shows at once, asks on a
// worker thread and fills its list when the answer comes.
#pragma once

#include "mero/services/twain_session.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <future>
#include <vector>

class QListWidget;
class QPushButton;
class QTimer;

class CScanSourceDialog : public QDialog {
  Q_OBJECT
 public:
  using Sources = std::vector<CTwainSession::SourceInfo>;

  // The sources asked on a worker thread; until they come the list says
  // that they are being looked for and "Ok" waits. The dialog waits for the
  // worker before it goes.
  CScanSourceDialog(std::function<Sources()> list, const QString& current,
                    QWidget* parent = nullptr);
  ~CScanSourceDialog() override;

  // The selected source's name (empty when none is selected).
  QString GetSelectedName() const;
  QListWidget* GetList() const { return m_pList; }
  // Whether the sources are in the list.
  bool IsListed() const { return m_bListed; }
  // Runs the event loop until the sources are in the list (at most the
  // time); true when they are.
  bool WaitUntilListed(int milliseconds);
  // Selects the row of the source's name; false when there is none.
  bool SelectSource(const QString& name);

  // What a row shows: the folder source by its name, a device by its maker
  // and model with its name ("Noname frontend-tester (test:0)").
  static QString ShownName(const CTwainSession::SourceInfo& source);
  static QString Caption();

 private:
  void Build();
  void Fill(const Sources& sources);

  QListWidget* m_pList;
  QPushButton* m_pOk = nullptr;
  QString m_strCurrent;
  bool m_bListed = false;
  std::future<Sources> m_listing;
  QTimer* m_pPoll = nullptr;
};
