/*
 * Shows the options on seven tabs and hands the edited values back when the user confirms. The
 * table kFields ties an option to its control and to the way its value is moved, and set-up,
 * exchange, colouring and check box handling all run over it. SetOptions copies the shown options
 * into m_values, the controls exchange with that copy, and Apply writes it back after DoModal has
 * answered OK; a cancelled dialog thus leaves the options untouched. The tabs are no separate
 * pages: their controls lie in one dialog and are shown or hidden by id. InstallOptionsDialog has
 * to be called once for an options object before its Edit can show anything.
 */
#include "mero/services/options_dialog.h"

#include "mero/services/edit_fields.h"
#include "mero/services/image_button.h"
#include "mero/services/num_date_edit.h"
#include "mero/services/res_strings.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>

#include <iterator>

// Set back to 0 by SetUpControls, so a newly opened dialog starts on the first tab. It also
// answers GetCurrentTab when there is no tab control.
int COptions_Dialog::s_nLastTab = 0;

namespace {

using Opt = COptions::Opt;

// How a value moves between control and copy. Index stores the row of a list, ComboText the text
// of a list, so only the former depends on the order of the rows. Text and ComboText are exchanged
// alike, but only Text controls are replaced by an edit class and coloured.
enum class Exchange { Text, Number, Index, Check, Memo, ComboText };

// The exchange has to suit the kind of the option: Text, ComboText and Memo go with texts, the
// others with numbers. A mismatch would fill the half of the value that is not saved.
struct Field {
  Opt option;
  int id;
  Exchange exchange;
};

// Every shown option with its control, in the order of the tabs.
const Field kFields[] = {
    {Opt::EMailAdresse, 5549, Exchange::Text},
    {Opt::Sprache, 5555, Exchange::Index},
    {Opt::LayoutBeimBeendenSpeichern, 5551, Exchange::Check},
    {Opt::Dezimaltrennzeichen, 5553, Exchange::ComboText},
    {Opt::DragDropErlauben, 5550, Exchange::Check},
    {Opt::NurAktuelleOrdnerAnzeigen, 5547, Exchange::Check},
    {Opt::ScandatumImKalenderAnzeigen, 5546, Exchange::Check},
    {Opt::Hilfedatei, 5584, Exchange::Text},
    {Opt::Programmverzeichnis, 5581, Exchange::Text},
    {Opt::Dokumentenverzeichnis, 5580, Exchange::Text},
    {Opt::AlternativesDokumentverzeichnis, 5575, Exchange::Text},
    {Opt::VorlagenVerzeichnis, 5573, Exchange::Text},
    {Opt::PfadFurTemporareDateien, 5577, Exchange::Text},
    {Opt::Scriptverzeichnis, 5570, Exchange::Text},
    {Opt::AddonVerzeichnis, 5568, Exchange::Text},
    {Opt::VerzeichnisProjekte, 5564, Exchange::Text},
    {Opt::Eingangsverzeichnis, 5562, Exchange::Text},
    {Opt::TexterkennungsVerzeichnis, 5545, Exchange::Text},
    {Opt::BeimErfassenDatumSetzen, 5543, Exchange::Check},
    {Opt::NeueDokumenteVorneEinfugen, 5542, Exchange::Check},
    {Opt::BeimOffnenNeueDokumenteSuchen, 5541, Exchange::Check},
    {Opt::KeineRuckfrageBeimLoschenMitBilddatei, 5540, Exchange::Check},
    {Opt::EnterImVerzeichnisbaumErsetztBilddatei, 5539, Exchange::Check},
    {Opt::Bearbeiter, 5538, Exchange::Text},
    {Opt::AutomatikverarbeitungVonGrauwertbildern, 5536, Exchange::Check},
    {Opt::AlsSchwarzweisBildSpeichern, 5535, Exchange::Check},
    {Opt::LeereSeitenNichtSpeichern, 5534, Exchange::Check},
    {Opt::BeiParallelenOrdnerNamePerDialogErfassen, 5533, Exchange::Check},
    {Opt::SpeichernAls, 5532, Exchange::Index},
    {Opt::JpgQualitatsstufe, 5530, Exchange::Number},
    {Opt::TifKompression, 5514, Exchange::Index},
    {Opt::GraustufenSpeichernAls, 5525, Exchange::Index},
    {Opt::GraustufenJpgQualitatsstufe, 5523, Exchange::Number},
    {Opt::GraustufenTifKompression, 5513, Exchange::Index},
    {Opt::FarbeSpeichernAls, 5519, Exchange::Index},
    {Opt::FarbeJpgQualitatsstufe, 5517, Exchange::Number},
    {Opt::FarbeTifKompression, 5512, Exchange::Index},
    {Opt::Erweiterungen, 5511, Exchange::Memo},
    {Opt::ErweiterungenSchnellansicht, 5509, Exchange::Memo},
    {Opt::Schnellsuchedatei, 5507, Exchange::Text},
    {Opt::Spalte1, 5505, Exchange::Number},
    {Opt::Spalte2, 5503, Exchange::Number},
    {Opt::Spalte3, 5501, Exchange::Number},
};

// One tab's caption. Its position in kTabs is also the index into AllTabControls.
struct Tab {
  unsigned textId;
  const char* text;  // when the string table lacks it
};
const Tab kTabs[] = {{213, "Allgemein"},       {154, "Verzeichnis"},   {1216, "Erfassen"},
                     {1330, "Speicherformat"}, {1336, "Dateiformate"}, {1339, "Schnellansicht"},
                     {1385, "Schnellsuche"}};

// The ids belonging to a tab, in the order of kTabs, including ids that kFields does not name. A
// new control has to be entered here, or switching tabs neither hides nor shows it. Both tables
// need the same number of tabs, as TabControls is called for every index below TabCount.
const std::vector<std::vector<int>>& AllTabControls() {
  static const std::vector<std::vector<int>> tabs = {
      {5548, 5549, 5554, 5555, 5551, 5552, 5553, 5550, 5547, 5546},
      {5585, 5584, 5583, 5582, 5581, 5578, 5579, 5580, 5571, 5574, 5575, 5572, 5573, 5560,
       5576, 5577, 5569, 5570, 5565, 5567, 5568, 5566, 5563, 5564, 5561, 5562, 5559},
      {5544, 5545, 5543, 5542, 5541, 5540, 5539, 5537, 5538, 5536, 5535, 5534, 5533},
      {5527, 5531, 5532, 5529, 5530, 5528, 5514, 5526, 5524, 5525, 5522,
       5523, 5521, 5513, 5520, 5518, 5519, 5516, 5517, 5515, 5512},
      {5510, 5511},
      {5508, 5509},
      {5506, 5507, 5504, 5505, 5502, 5503, 5500, 5501},
  };
  return tabs;
}

// Folder buttons and the field each fills.
const std::pair<int, int> kFolderButtons[] = {{5578, 5581}, {5571, 5580}, {5560, 5573},
                                              {5565, 5570}, {5566, 5568}, {5559, 5562}};
// Kept apart from the folder buttons because it asks for a file instead of a folder.
constexpr int kHelpFileButton = 5583;
constexpr int kHelpFileField = 5584;
constexpr int kStorageLists[] = {5532, 5525, 5519};
constexpr int kCompressionLists[] = {5514, 5513, 5512};
constexpr COLORREF kTextFieldColour = RGB(255, 255, 225);

// An empty answer from the string table counts as missing and gives way to the fallback.
QString Res(unsigned id, const char* fallback) {
  const QString text = LoadResString(id);
  return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// Only the registry name is put in upper case, not the prefix: "Bearbeiter" gives
// "COptions_BEARBEITER".
QString FieldKey(Opt option) {
  return QStringLiteral("COptions_") +
         QString::fromLatin1(COptions::RegistryName(option)).toUpper();
}

// Copies through Text(), so an empty temporary folder arrives in the copy as the path of the
// private one, and the user sees a real path. Options without a control, such as
// DatendateiKompremieren, are not copied; the copy's values for them must not be used.
void CopyShown(const COptions& from, COptions& to) {
  for (const Field& f : kFields) {
    if (COptions::KindOf(f.option) == COptions::Kind::Text) {
      to.SetText(f.option, from.Text(f.option));
    } else {
      to.SetInt(f.option, from.Int(f.option));
    }
  }
}

}  // namespace

// --- CFolderBrowser -----------------------------------------------------------

CFolderBrowser::CFolderBrowser(QString title, QWidget* owner)
    : m_strTitle(std::move(title)), m_pOwner(owner) {}

CFolderBrowser::~CFolderBrowser() = default;

// Answers 1 for a choice and 2 for a cancelled dialog, never 0, so a caller cannot recognise a
// cancel by testing for zero. Path and folder name keep their former values on a cancel.
int CFolderBrowser::DoModal() {
  const std::optional<QString> chosen =
      ui::Prompt().BrowseForFolder(m_strTitle, m_strPath, m_pOwner);
  if (!chosen) return 2;
  if (!chosen->isEmpty()) {
    // Cleaning drops a trailing slash, which the next step needs: "/home/scan/" becomes
    // "/home/scan" and yields the folder name "scan". For "/" the name is empty.
    m_strPath = QDir::cleanPath(*chosen);
    const qsizetype slash = m_strPath.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) m_strFolderName = m_strPath.mid(slash + 1);
  }
  return 1;
}

// --- COptions_Dialog ----------------------------------------------------------

COptions_Dialog::COptions_Dialog(QWidget* parent) : ui::CDialog(IDD, parent) {}
COptions_Dialog::~COptions_Dialog() = default;

// The index is checked by at(), which throws std::out_of_range for a tab that does not exist.
const std::vector<int>& COptions_Dialog::TabControls(int tab) {
  return AllTabControls().at(static_cast<size_t>(tab));
}
int COptions_Dialog::TabCount() {
  return static_cast<int>(std::size(kTabs));
}

// Takes the working copy at this moment, so later changes to the options do not show in the
// dialog. The pointer is kept for Apply, and the options must still exist then. With null, Apply
// does nothing.
void COptions_Dialog::SetOptions(COptions* options) {
  m_pOptions = options;
  if (options) CopyShown(*options, m_values);
}

// Writes back only the options listed in kFields; the others keep their values. It reads the copy,
// not the controls, so the controls must have been exchanged first. Saving to the store is left to
// the caller.
void COptions_Dialog::Apply() {
  if (!m_pOptions) return;
  for (const Field& f : kFields) {
    if (COptions::KindOf(f.option) == COptions::Kind::Text) {
      // An empty temporary folder stands for the private one; it stays
      // empty unless the user typed another.
      if (f.option == Opt::PfadFurTemporareDateien &&
          m_values.Text(f.option) == m_pOptions->Text(f.option)) {
        // Both sides of the comparison went through Text(), so an untouched empty value shows the
        // same private path on both and is skipped. Without this, the path of the moment would be
        // stored as a fixed folder.
        continue;
      }
      m_pOptions->SetText(f.option, m_values.Text(f.option));
    } else {
      m_pOptions->SetInt(f.option, m_values.Int(f.option));
    }
  }
}

// Replaces the plain controls by the classes that the later steps expect, and must run once,
// before values are exchanged. The flag m_bFirstExchange is 0 until this has happened and 1
// afterwards, which is how both callers test it.
void COptions_Dialog::SetUpControls() {
  m_pTab = GetDlgItemAs<ui::CTabControl>(IDC_TAB);
  for (const Field& f : kFields) {
    switch (f.exchange) {
      case Exchange::Text:
        if (auto* edit = SubclassDlgItem(f.id, new CNotifyChangeEdit())) {
          edit->SetFieldKey(FieldKey(f.option));
          edit->SetNotifyDelay(100);
        }
        break;
      case Exchange::Number:
        if (auto* edit = SubclassDlgItem(f.id, new CNumEdit())) {
          edit->SetFieldKey(FieldKey(f.option));
          edit->SetIntegerDisplay(1);
        }
        break;
      case Exchange::Memo:
        if (auto* memo = SubclassDlgItem(f.id, new CMemoEdit()))
          memo->SetFieldKey(FieldKey(f.option));
        break;
      // Lists and check boxes keep their plain controls.
      default:
        break;
    }
  }
  std::vector<int> browse = {kHelpFileButton};
  for (const auto& button : kFolderButtons) browse.push_back(button.first);
  AttachStandardImageButtons(*this);
  for (int id : browse) {
    // Tested first so that no button object is created for a control the dialog does not have.
    if (GetDlgItem(id)) {
      auto* button = SubclassDlgItem(id, new CImageButton());
      if (button) {
        button->SetImages(570, 16, 16, RGB(255, 255, 255));
        button->setToolTip(QStringLiteral("Durchsuchen"));
      }
    }
  }
  s_nLastTab = 0;
  // Marks the set-up as done; without it the next exchange would replace the controls again.
  m_bFirstExchange = 1;
}

// Moves the values in the direction given by m_bSaveAndValidate: from the controls into m_values
// when saving, otherwise the other way. It does not touch the options themselves. The set-up runs
// here if an exchange comes before OnInitDialog.
void COptions_Dialog::DoDataExchange(ui::CDataExchange* dx) {
  if (!m_bFirstExchange) SetUpControls();
  const bool save = dx->m_bSaveAndValidate;
  for (const Field& f : kFields) {
    QWidget* control = GetDlgItem(f.id);
    // A control that is missing leaves its value in the copy as it was, so Apply writes back the
    // value taken over by SetOptions.
    if (!control) continue;
    switch (f.exchange) {
      case Exchange::Text:
      case Exchange::ComboText: {
        // Starts from the copy because the same call serves both directions: it shows this value,
        // or overwrites it with the control's text when saving.
        QString value = m_values.Text(f.option);
        ui::DDX_Text(dx, f.id, value);
        if (save) m_values.SetText(f.option, value);
        break;
      }
      case Exchange::Memo: {
        auto* memo = qobject_cast<QPlainTextEdit*>(control);
        if (!memo) break;
        if (save) {
          m_values.SetText(f.option, memo->toPlainText());
        } else if (!memo->hasFocus()) {
          // Skipped while the user is in the memo, since setPlainText would replace the text being
          // typed and reset the cursor and undo history.
          memo->setPlainText(m_values.Text(f.option));
        }
        break;
      }
      case Exchange::Number: {
        int value = m_values.Int(f.option);
        ui::DDX_Text(dx, f.id, value);
        if (save) m_values.SetInt(f.option, value);
        break;
      }
      case Exchange::Index: {
        int value = m_values.Int(f.option);
        auto* combo = qobject_cast<QComboBox*>(control);
        if (save) {
          // A list without a selection gives -1, which goes into the copy as it is.
          if (combo) m_values.SetInt(f.option, combo->currentIndex());
        } else if (combo && value < combo->count()) {
          // A value beyond the rows leaves the selection alone: 9 in a list of eight compressions
          // is not selected, and a later save takes the row that is shown.
          combo->setCurrentIndex(value);
        }
        break;
      }
      case Exchange::Check: {
        // Any number other than 0 ticks the box, so the copy holds exactly 0 or 1 after a save.
        int value = m_values.Int(f.option) ? 1 : 0;
        ui::DDX_Check(dx, f.id, value);
        if (save) m_values.SetInt(f.option, value);
        break;
      }
    }
  }
  ColourTextFields();
}

// Colours only the fields exchanged as Text. The cast skips a control that is missing or was not
// replaced by the edit class, so the call does no harm at any time.
void COptions_Dialog::ColourTextFields() {
  for (const Field& f : kFields) {
    if (f.exchange != Exchange::Text) continue;
    if (auto* edit = dynamic_cast<CEditEx*>(GetDlgItem(f.id))) edit->SetBkColor(kTextFieldColour);
  }
}

bool COptions_Dialog::OnInitDialog() {
  // The lists are filled first, so that the first exchange can select
  // their values.
  if (!m_bFirstExchange) SetUpControls();
  if (auto* language = GetDlgItemAs<QComboBox>(5555)) {
    language->clear();
    // The row is the stored number of Sprache: 0 is "Deutsch", 1 is "English". New languages
    // belong at the end.
    language->addItems({QStringLiteral("Deutsch"), QStringLiteral("English")});
  }
  if (auto* separator = GetDlgItemAs<QComboBox>(5553)) {
    separator->clear();
    // Stored by its text and not by its row, so the order of these two is free.
    separator->addItems({QStringLiteral(","), QStringLiteral(".")});
  }
  for (int id : kStorageLists) {
    if (auto* list = GetDlgItemAs<QComboBox>(id)) {
      list->clear();
      // The row is the stored number, with 0 for JPG, 1 for TIF and 2 for PDF. The first-start
      // value 1 of Speichern_als thus selects TIF.
      list->addItems({Res(1217, "JPG-Datei"), Res(1218, "TIF-Datei"), Res(1220, "PDF-Datei")});
    }
  }
  for (int id : kCompressionLists) {
    if (auto* list = GetDlgItemAs<QComboBox>(id)) {
      list->clear();
      // Filled in index order, so that row i is the compression CompressionName(i) returns.
      for (int i = 0; i < COptions::CompressionCount(); ++i)
        list->addItem(COptions::CompressionLabel(i));
    }
  }
  const bool result = ui::CDialog::OnInitDialog();
  if (m_pTab) {
    for (int i = 0; i < TabCount(); ++i) m_pTab->InsertItem(i, Res(kTabs[i].textId, kTabs[i].text));
    // All seven tabs in one row, without scroll arrows: the font of the
    // tabs gets smaller until they fit.
    m_pTab->TabBar()->setUsesScrollButtons(false);
    QTabBar* bar = m_pTab->TabBar();
    QFont font = bar->font();
    // The first pass tries the present size. Starting from 9 points, the sizes are 9, 8 and 7; 7
    // is the smallest, and stays even if the tabs are still too wide. A font set in pixels reports
    // -1, and the loop does not run.
    for (int size = font.pointSize(); size > 6; --size) {
      font.setPointSize(size);
      bar->setFont(font);
      if (bar->sizeHint().width() <= m_pTab->width()) break;
    }
    // Connected only after the tabs are inserted, so that filling the control does not already
    // switch controls on and off.
    QObject::connect(m_pTab, &ui::CTabControl::currentChanged, this,
                     [this](int index) { OnTabChanged(index); });
  }
  SelectTab(s_nLastTab);
  m_bInitialising = 0;
  return result;
}

// Calls OnTabChanged itself, because selecting the tab that is already current need not raise a
// signal and there may be no tab control. A second call through the signal only repeats the same
// showing and hiding.
void COptions_Dialog::SelectTab(int index) {
  if (m_pTab) m_pTab->SetCurSel(index);
  OnTabChanged(index);
}

int COptions_Dialog::GetCurrentTab() const {
  return m_pTab ? m_pTab->GetCurSel() : s_nLastTab;
}

void COptions_Dialog::OnTabChanged(int index) {
  // Guards the lookups below, which would throw for an index such as -1.
  if (index < 0 || index >= TabCount()) return;
  // The values stay in the dialog's copy: nothing reaches the options
  // before OK, so a tab switch followed by Cancel changes nothing.
  for (int tab = 0; tab < TabCount(); ++tab) {
    // Hides the controls of all tabs instead of those of the last one, so the result does not
    // depend on what was visible before; at the first call that may be everything.
    for (int id : TabControls(tab)) ShowDlgItem(id, false);
  }
  for (int id : TabControls(index)) ShowDlgItem(id, true);
  s_nLastTab = index;
}

// Brings a clicked box into the copy at once, without waiting for an exchange. The dialog is
// marked as modified only if the value really differs from the copy.
void COptions_Dialog::OnCheckBox(int id) {
  if (!m_pOptions) return;
  for (const Field& f : kFields) {
    if (f.id != id || f.exchange != Exchange::Check) continue;
    const int value = IsDlgButtonChecked(id) ? 1 : 0;
    if (value != m_values.Int(f.option)) {
      m_values.SetInt(f.option, value);
      SetModified(1);
      update();
    }
    return;
  }
}

// Puts the chosen file into the control only; the copy gets it with the next saving exchange. A
// cancelled choice leaves the field as it is.
void COptions_Dialog::OnHelpFileButton() {
  ui::FileDialogRequest request;
  request.filter = Res(562, "Hilfedatei (*.chm)|*.chm||");
  request.parent = this;
  if (const std::optional<QString> file = ui::GetOpenFileName(request)) {
    SetDlgItemText(kHelpFileField, QFileInfo(*file).absoluteFilePath());
  }
  // Posted, so the fields are coloured again when HandleCommand receives the command, after this
  // handler has ended.
  PostCommand(UpdateDocumentCommandId());
}

void COptions_Dialog::OnFolderButton(int /*buttonId*/, int fieldId) {
  CFolderBrowser browser(QString(), this);
  // Both answers of DoModal pass the first test, so it is the path that decides whether the field
  // is filled.
  if (browser.DoModal() != 0 && !browser.GetPath().isEmpty()) {
    SetDlgItemText(fieldId, browser.GetPath());
  }
  PostCommand(UpdateDocumentCommandId());
}

// Tries the dialog's own commands first and passes the rest to the base class. Button and check
// box ids arrive as command ids, so one id must not serve two of these purposes: the first match
// ends the search.
bool COptions_Dialog::HandleCommand(unsigned id) {
  if (id == UpdateDocumentCommandId()) {
    ColourTextFields();
    return true;
  }
  const int control = static_cast<int>(id);
  if (control == kHelpFileButton) {
    OnHelpFileButton();
    return true;
  }
  for (const auto& button : kFolderButtons) {
    if (button.first == control) {
      OnFolderButton(button.first, button.second);
      return true;
    }
  }
  for (const Field& f : kFields) {
    // Other fields fall through to the base class, even though their ids are in the table.
    if (f.id == control && f.exchange == Exchange::Check) {
      OnCheckBox(control);
      return true;
    }
  }
  return ui::CDialog::HandleCommand(id);
}

void COptions_Dialog::OnOK() {
  // A failed validation returns before the base class is reached, so the dialog is not confirmed.
  if (!ValidateBeforeOK()) return;
  ui::CDialog::OnOK();
}

// The owner comes as void* and is cast straight back, so the caller must pass a pointer that was a
// QWidget* when it was converted; one of another class could point to the wrong address. Null
// gives a dialog without a parent.
int RunOptionsDialog(COptions& options, void* ownerWindow) {
  COptions_Dialog dialog(static_cast<QWidget*>(ownerWindow));
  dialog.SetOptions(&options);
  if (dialog.DoModal() != ui::IDOK) return 0;
  // Runs while the dialog object still exists, as the values lie in its copy. The answer 1 then
  // tells COptions::Edit to save them.
  dialog.Apply();
  return 1;
}

// Concerns only the object passed in. Until this is done, its Edit answers 0 without showing a
// dialog.
void InstallOptionsDialog(COptions& options) {
  options.SetDialog(&RunOptionsDialog);
}
