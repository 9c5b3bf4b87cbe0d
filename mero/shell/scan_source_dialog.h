// The choice of the scanner: CScanSourceDialog lists the sources the
// source manager offers (the folder source and the SANE devices by name)
// with the chosen one selected; "Ok" or a double click takes the selected
// source, "Abbrechen" keeps the old one.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;

class CScanSourceDialog : public QDialog {
  Q_OBJECT
 public:
  CScanSourceDialog(const QStringList& names, const QString& current, QWidget* parent = nullptr);
  ~CScanSourceDialog() override;

  // The selected source's name (empty when none is selected).
  QString GetSelectedName() const;
  QListWidget* GetList() const { return m_pList; }

  static QString Caption();

 private:
  QListWidget* m_pList;
};
