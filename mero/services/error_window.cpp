/*
 * Shows an error record in a modal window and lets the user enter passwords in two similar
 * dialogs. ReportError fills a record and calls Edit, which hands it to the installed replacement
 * or runs CFehlerFensterDlg. That dialog counts the seconds down in the record itself, while time
 * and description are copies that Edit takes back after OK. The password dialog writes to local
 * strings of Edit, so a cancelled input leaves the record as it was. Both dialogs set up their
 * controls in the first DoDataExchange and afterwards just move data.
 */
#include "mero/services/error_window.h"

#include "mero/services/date_utils.h"
#include "mero/services/edit_fields.h"
#include "mero/services/image_button.h"
#include "mero/services/res_strings.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/ui/application.h"
#include "platform/ui/data_exchange.h"

#include <QApplication>

IMPLEMENT_SERIAL(CFehlerFenster, CObject, 1)
IMPLEMENT_SERIAL(CPassworteingabe, CObject, 1)
IMPLEMENT_SERIAL(CNeues_Passwort, CObject, 1)

namespace {

// A static inside the function is built on first use, so the replacement can be set during static
// initialisation too. An empty function stands for the built-in window.
ErrorWindowFunction& WindowFunction() {
  static ErrorWindowFunction function;
  return function;
}

// Shared by all error windows and read when a window starts its timer; a change does not reach a
// window that is already open.
int& TickInterval() {
  static int interval = 1000;
  return interval;
}

// A COLORREF holds red in its lowest byte, so E1 (225) is the blue part.
constexpr COLORREF kHighlight = 0xE1FFFF;  // red 255, green 255, blue 225

}  // namespace

// The function stays installed until the next call, so whatever it captures by reference must live
// that long.
void SetErrorWindowFunction(ErrorWindowFunction function) {
  WindowFunction() = std::move(function);
}

int ReportError(QString description, QString message, BOOL countdown) {
  CFehlerFenster record;
  record.SetCountdown(countdown ? 1 : 0);
  record.SetBeschreibung(std::move(description));
  record.SetMeldung(std::move(message));
  // Five seconds give six captions, 05 to 00; the tick after 00 closes the window. Without the
  // countdown flag the value is not used.
  record.SetSekunden(5);
  record.SetZeit(FormatDate(GetCurrentDateTime()) + QLatin1Char(' ') +
                 FormatTimeOfDay(GetCurrentDateTime()));
  // The answer is dropped: a cancelled window, or none at all, still makes ReportError return 1.
  record.Edit(nullptr);
  return 1;
}

// --- CFehlerFenster ----------------------------------------------------------

CFehlerFenster::CFehlerFenster() = default;
CFehlerFenster::~CFehlerFenster() = default;

void CFehlerFenster::Reset() {
  m_strMeldung.clear();
  m_strZeit.clear();
  m_strBeschreibung.clear();
  m_nCountdown = 0;
  m_nSekunden = 0;
}

BOOL CFehlerFenster::Edit(QWidget* parent) {
  // Asked before the check for a QApplication, so a replacement also works in a program that has
  // no widgets.
  if (WindowFunction()) return WindowFunction()(*this, parent);
  // Widgets need a QApplication; with a plain QCoreApplication, or none, the window counts as not
  // confirmed.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  // Without a parent of its own the window belongs to the program's main
  // window and stands centred on it.
  CFehlerFensterDlg dialog(this, ui::OwnerWindow(parent));
  dialog.m_strZeit = m_strZeit;
  dialog.m_strBeschreibung = m_strBeschreibung;
  // A caption shows one short line; a longer message without a
  // description is read in the description box.
  if (m_strBeschreibung.trimmed().isEmpty() &&
      (m_strMeldung.size() > 60 || m_strMeldung.contains(u'\n'))) {
    // Changes the dialog's copy and not the message: 60 characters still go into the caption, 61
    // or a line break come here. After OK the text is copied back as the record's description.
    dialog.m_strBeschreibung = m_strMeldung;
    dialog.m_strCaption = QStringLiteral("Fehler");
  }
  // Cancel keeps the record's time and description, but seconds already counted down stay changed,
  // since the dialog works on the record directly.
  if (dialog.DoModal() != ui::IDOK) return FALSE;
  m_strZeit = dialog.m_strZeit;
  m_strBeschreibung = dialog.m_strBeschreibung;
  return TRUE;
}

// --- CFehlerFensterDlg -------------------------------------------------------

CFehlerFensterDlg::CFehlerFensterDlg(CFehlerFenster* record, QWidget* parent)
    : ui::CDialog(IDD, parent), m_pRecord(record) {}

CFehlerFensterDlg::~CFehlerFensterDlg() = default;

// Zero and negative values bring back the default of 1000 ms.
void CFehlerFensterDlg::SetTickInterval(int milliseconds) {
  TickInterval() = milliseconds > 0 ? milliseconds : 1000;
}
int CFehlerFensterDlg::GetTickInterval() {
  return TickInterval();
}

// Serves both directions. The first call sets up the controls, and a control that could not be had
// stays null and is skipped from then on.
void CFehlerFensterDlg::DoDataExchange(ui::CDataExchange* dx) {
  if (!m_bControlsReady) {
    m_pZeit = SubclassDlgItem(5502, new CNotifyChangeEdit());
    if (m_pZeit) {
      m_pZeit->SetFieldKey(QStringLiteral("CFehlerFenster_ZEIT"));
      // A short quiet time, so the update command that repaints the highlight comes soon after
      // typing.
      m_pZeit->SetNotifyDelay(100);
    }
    m_pBeschreibung = SubclassDlgItem(5503, new CMemoEdit());
    if (m_pBeschreibung)
      m_pBeschreibung->SetFieldKey(QStringLiteral("CFehlerFenster_BESCHREIBUNG"));
    m_pCancel = SubclassDlgItem(2, new CImageButton());
    if (m_pCancel) m_pCancel->SetImages(566, 20, 20, RGB(255, 255, 255));
    if (m_pRecord) setWindowTitle(m_strCaption.isEmpty() ? m_pRecord->GetMeldung() : m_strCaption);
    m_bControlsReady = 1;
  }
  if (m_pZeit) {
    if (dx->m_bSaveAndValidate) {
      m_strZeit = m_pZeit->text();
    } else {
      m_pZeit->setText(m_strZeit);
    }
  }
  if (m_pBeschreibung) {
    if (dx->m_bSaveAndValidate) {
      m_strBeschreibung = m_pBeschreibung->toPlainText();
    } else if (!m_pBeschreibung->hasFocus()) {
      // Skipped while the box has the focus, or a refresh would overwrite what the user is typing.
      m_pBeschreibung->setPlainText(m_strBeschreibung);
    }
  }
  Highlight();
}

void CFehlerFensterDlg::Highlight() {
  if (m_pZeit) m_pZeit->SetBkColor(kHighlight);
}

// Copies the dialog's strings and not the controls, so the fields must have been read into them
// first.
void CFehlerFensterDlg::StoreBack() {
  if (!m_pRecord) return;
  m_pRecord->SetZeit(m_strZeit);
  m_pRecord->SetBeschreibung(m_strBeschreibung);
}

bool CFehlerFensterDlg::OnInitDialog() {
  const bool result = ui::CDialog::OnInitDialog();
  // The first tick comes one interval later; until then the caption stands without digits.
  SetTimer(1, TickInterval());
  m_bFirstActivation = 0;
  return result;
}

// One countdown step. With 5 seconds the ticks show 05, 04, 03, 02, 01 and 00 and leave -1 in the
// record; the seventh tick finds the negative value and sends OK. Without the countdown flag a
// tick just sets the caption again.
void CFehlerFensterDlg::OnTimer(unsigned id) {
  if (id != 1 || !m_pRecord) {
    ui::CDialog::OnTimer(id);
    return;
  }
  const QString caption = m_strCaption.isEmpty() ? m_pRecord->GetMeldung() : m_strCaption;
  if (!m_pRecord->GetCountdown()) {
    setWindowTitle(caption);
    return;
  }
  const int seconds = m_pRecord->GetSekunden();
  if (seconds < 0) {
    // Goes through the OK command, so the validation and the stopping of the timer in OnOK apply
    // here too.
    SendCommand(ui::IDOK);
    return;
  }
  m_pRecord->SetSekunden(seconds - 1);
  setWindowTitle(FormatZeroPadded(seconds, 2) + QLatin1Char(' ') + caption);
}

void CFehlerFensterDlg::OnOK() {
  if (!ValidateBeforeOK()) return;
  // Stopped after the validation has passed: if it refuses, the timer goes on, and an expired
  // countdown tries again at the next tick.
  KillTimer(1);
  ui::CDialog::OnOK();
}

// The update command comes from a field after its quiet time; it is answered here and not passed
// to the base class.
bool CFehlerFensterDlg::HandleCommand(unsigned id) {
  if (id == UpdateDocumentCommandId()) {
    Highlight();
    return true;
  }
  return ui::CDialog::HandleCommand(id);
}

// --- Passwords ----------------------------------------------------------------

CPassworteingabe::CPassworteingabe() = default;
CPassworteingabe::~CPassworteingabe() = default;

BOOL CPassworteingabe::Edit(QWidget* parent) {
  // The dialog writes to this copy, even before it closes; the record takes it over after OK.
  QString password = m_strPasswort;
  CPasswortDlg dialog(10154, &password, nullptr, ui::OwnerWindow(parent));
  if (dialog.DoModal() != ui::IDOK) return FALSE;
  m_strPasswort = password;
  return TRUE;
}

CNeues_Passwort::CNeues_Passwort() = default;
CNeues_Passwort::~CNeues_Passwort() = default;

BOOL CNeues_Passwort::Edit(QWidget* parent) {
  QString password = m_strPasswort;
  QString repetition = m_strWiederholung;
  CPasswortDlg dialog(10155, &password, &repetition, ui::OwnerWindow(parent));
  if (dialog.DoModal() != ui::IDOK) return FALSE;
  m_strPasswort = password;
  m_strWiederholung = repetition;
  return TRUE;
}

// Keeps the two pointers without owning them: the strings must outlive the dialog. The repetition
// may be null.
CPasswortDlg::CPasswortDlg(int templateId, QString* password, QString* repetition, QWidget* parent)
    : ui::CDialog(templateId, parent),
      m_nTemplate(templateId),
      m_pPassword(password),
      m_pRepetition(repetition) {}

CPasswortDlg::~CPasswortDlg() = default;

void CPasswortDlg::Highlight() {
  if (m_pFirst) m_pFirst->SetBkColor(kHighlight);
  if (m_pSecond) m_pSecond->SetBkColor(kHighlight);
}

bool CPasswortDlg::OnInitDialog() {
  return ui::CDialog::OnInitDialog();
}

void CPasswortDlg::DoDataExchange(ui::CDataExchange* dx) {
  if (!m_bReady) {
    // In the pair template the password sits in 5503 and the repetition in 5501, whereas the
    // single template has the password itself in 5501.
    const bool pair = m_nTemplate == 10155;
    m_pFirst = SubclassDlgItem(pair ? 5503 : 5501, new CNotifyChangeEdit());
    if (m_pFirst) {
      m_pFirst->SetFieldKey(pair ? QStringLiteral("CNeues_Passwort_PASSWORT")
                                 : QStringLiteral("CPassworteingabe_PASSWORT"));
      m_pFirst->SetNotifyDelay(100);
      m_pFirst->setEchoMode(QLineEdit::Password);
    }
    if (pair) {
      m_pSecond = SubclassDlgItem(5501, new CNotifyChangeEdit());
      if (m_pSecond) {
        m_pSecond->SetFieldKey(QStringLiteral("CNeues_Passwort_PASSWORTWIEDERHOLUNG"));
        m_pSecond->setEchoMode(QLineEdit::Password);
      }
    }
    AttachStandardImageButtons(*this);
    m_bReady = true;
  }
  auto exchange = [dx](CNotifyChangeEdit* field, QString* value) {
    // With the single template both the second field and the repetition are null, so its exchange
    // does nothing.
    if (!field || !value) return;
    if (dx->m_bSaveAndValidate) {
      *value = field->text();
    } else {
      field->setText(*value);
    }
  };
  exchange(m_pFirst, m_pPassword);
  exchange(m_pSecond, m_pRepetition);
  Highlight();
}

void CPasswortDlg::OnOK() {
  // Reads the fields first, as the comparison below works on the strings and not on the controls.
  if (!UpdateData(true)) return;
  if (m_nTemplate == 10155 && m_pPassword && m_pRepetition && *m_pPassword != *m_pRepetition) {
    QString text = LoadResString(10156);
    if (text.isEmpty())
      text = QStringLiteral("Paßwort und Paßwortwiederholung stimmen nicht überein");
    // Sent as a message with countdown, so the report goes away by itself and the user is back in
    // the open dialog.
    ReportError(QString(), text, TRUE);
    return;  // the dialog stays open
  }
  EndDialog(ui::IDOK);
}

bool CPasswortDlg::HandleCommand(unsigned id) {
  if (id == UpdateDocumentCommandId()) {
    Highlight();
    return true;
  }
  return ui::CDialog::HandleCommand(id);
}
