// The one error report of the program: ReportError fills a CFehlerFenster
// record (description, message, date and time) and shows it in the error
// window (dialog 10368), whose caption is the message. With the countdown
// flag the caption counts 05 ... 00 and the window closes itself as if OK
// had been pressed.
//
// The window can be replaced (SetErrorWindowFunction), so that tests and
// programs without a display see the reports without a modal loop.
#pragma once

#include "platform/mfc/object.h"
#include "platform/ui/dialog_builder.h"
#include "platform/win/win_types.h"

#include <QString>

#include <functional>

class CFehlerFenster;
class CImageButton;
class CMemoEdit;
class CNotifyChangeEdit;

// Shows the error; always answers 1. A message too long for a caption
// (over 60 characters, or more than one line) that comes without a
// description is shown in the window's description box under the caption
// "Fehler"; the record keeps it as its message.
int ReportError(QString description, QString message, BOOL countdown);

// Replaces the window that Edit shows: it gets the record and the parent
// and answers TRUE for OK. Null restores the error window.
using ErrorWindowFunction = std::function<BOOL(CFehlerFenster& record, QWidget* parent)>;
void SetErrorWindowFunction(ErrorWindowFunction function);

class CFehlerFenster : public CObject {
  DECLARE_SERIAL(CFehlerFenster)

 public:
  CFehlerFenster();
  ~CFehlerFenster() override;

  virtual QString GetMeldung() const { return m_strMeldung; }
  virtual void SetMeldung(QString text) { m_strMeldung = std::move(text); }
  virtual int GetCountdown() const { return m_nCountdown; }
  virtual void SetCountdown(int countdown) { m_nCountdown = countdown; }
  virtual int GetSekunden() const { return m_nSekunden; }
  virtual void SetSekunden(int seconds) { m_nSekunden = seconds; }
  virtual QString GetZeit() const { return m_strZeit; }
  virtual void SetZeit(QString text) { m_strZeit = std::move(text); }
  virtual QString GetBeschreibung() const { return m_strBeschreibung; }
  virtual void SetBeschreibung(QString text) { m_strBeschreibung = std::move(text); }
  // Shows the record in the error window; TRUE when it ended with OK (the
  // edited time and description are copied back then).
  virtual BOOL Edit(QWidget* parent);
  virtual void Reset();

 private:
  QString m_strMeldung;
  int m_nCountdown = 0;
  int m_nSekunden = 0;
  QString m_strZeit;
  QString m_strBeschreibung;
};

// The error window on dialog 10368.
class CFehlerFensterDlg : public ui::CDialog {
 public:
  enum { IDD = 10368 };
  CFehlerFensterDlg(CFehlerFenster* record, QWidget* parent = nullptr);
  ~CFehlerFensterDlg() override;

  // The interval of the countdown timer (1000 ms; tests shorten it).
  static void SetTickInterval(int milliseconds);
  static int GetTickInterval();

  virtual int GetFirstActivation() const { return m_bFirstActivation; }
  virtual void SetSparePointer(void* pointer) { m_pSpare = pointer; }
  // Copies time and description into the record.
  virtual void StoreBack();
  virtual void TextSink(const QString& /*text*/) {}
  virtual BOOL ValidateBeforeOK() { return TRUE; }
  // The time field's background.
  virtual void Highlight();

  bool OnInitDialog() override;
  void OnOK() override;
  void OnTimer(unsigned id) override;
  bool HandleCommand(unsigned id) override;
  void DoDataExchange(ui::CDataExchange* dx) override;

  QString m_strZeit;
  QString m_strBeschreibung;
  // The window's caption (behind the countdown): the record's message
  // unless set.
  QString m_strCaption;
  CNotifyChangeEdit* TimeField() const { return m_pZeit; }
  CMemoEdit* DescriptionField() const { return m_pBeschreibung; }

 private:
  CFehlerFenster* m_pRecord;
  int m_bControlsReady = 0;
  int m_bFirstActivation = 1;
  void* m_pSpare = nullptr;
  CNotifyChangeEdit* m_pZeit = nullptr;
  CMemoEdit* m_pBeschreibung = nullptr;
  CImageButton* m_pCancel = nullptr;
};

// Password input (dialog 10154) and a new password with its repetition
// (dialog 10155), records of the same kind.
class CPassworteingabe : public CObject {
  DECLARE_SERIAL(CPassworteingabe)

 public:
  CPassworteingabe();
  ~CPassworteingabe() override;
  virtual QString GetPasswort() const { return m_strPasswort; }
  virtual void SetPasswort(QString text) { m_strPasswort = std::move(text); }
  virtual BOOL Edit(QWidget* parent);

 private:
  QString m_strPasswort;
};

class CNeues_Passwort : public CObject {
  DECLARE_SERIAL(CNeues_Passwort)

 public:
  CNeues_Passwort();
  ~CNeues_Passwort() override;
  virtual QString GetPasswort() const { return m_strPasswort; }
  virtual void SetPasswort(QString text) { m_strPasswort = std::move(text); }
  virtual QString GetPasswortwiederholung() const { return m_strWiederholung; }
  virtual void SetPasswortwiederholung(QString text) { m_strWiederholung = std::move(text); }
  virtual BOOL Edit(QWidget* parent);

 private:
  QString m_strPasswort;
  QString m_strWiederholung;
};

// The dialogs of the two password records (for tests and callers that
// drive them without a modal loop).
class CPasswortDlg : public ui::CDialog {
 public:
  // templateId 10154 (one field) or 10155 (password and repetition).
  CPasswortDlg(int templateId, QString* password, QString* repetition, QWidget* parent = nullptr);
  ~CPasswortDlg() override;
  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(ui::CDataExchange* dx) override;
  bool HandleCommand(unsigned id) override;

 private:
  void Highlight();
  int m_nTemplate;
  QString* m_pPassword;
  QString* m_pRepetition;
  bool m_bReady = false;
  CNotifyChangeEdit* m_pFirst = nullptr;
  CNotifyChangeEdit* m_pSecond = nullptr;
};
