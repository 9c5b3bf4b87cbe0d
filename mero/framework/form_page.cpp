/*
 * Shows one tree entry as an editable form page, with a field table that ties each control to an
 * entry field. Values travel from the entry into m_copies, from there into the controls, and back
 * the same way when the page is saved. m_copies runs parallel to m_info.fields, so the position of
 * a binding is also the position of its copy. UpdateDataSafe guards the exchange with m_nUpdating,
 * which also makes its nested use by SaveToEntity harmless. Check boxes and combo choices skip the
 * save and write to the entry at once, then notify the other views.
 */
#include "mero/framework/form_page.h"

#include "mero/framework/hint.h"
#include "mero/framework/project_tree.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "mero/services/date_utils.h"
#include "mero/services/edit_fields.h"
#include "mero/services/error_window.h"
#include "mero/services/image_button.h"
#include "mero/services/num_date_edit.h"
#include "mero/services/res_strings.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/prompt.h"
#include "platform/ui/resource_script.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Gives the default constructor a child template without controls, so that a page can be created
// dynamically before it has a template id.
ui::DialogTemplate EmptyPageTemplate() {
  ui::DialogTemplate tmpl;
  tmpl.child = true;
  return tmpl;
}

// The scrolling pane a page lives in: it tells the page its client size.
class CFormPane : public QScrollArea {
 public:
  // setWidget makes the scroll area the owner of the page. The pane must not resize the page by
  // itself, because OnSize may make the page larger than the viewport, and that difference is what
  // scrolls.
  explicit CFormPane(CTreeFormView* page) : m_page(page) {
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Window);
    setWidget(page);
    setFocusProxy(page);
  }
  CTreeFormView* Page() const { return m_page; }

 protected:
  // The base class goes first so that the viewport already has its new size when LayoutForPane
  // reads it.
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    if (m_page) m_page->LayoutForPane();
  }

 private:
  // A QPointer turns null when the page is destroyed, so a late resize finds no page instead of a
  // dangling pointer.
  QPointer<CTreeFormView> m_page;
};

}  // namespace

// --- CTreeFormView -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTreeFormView, CObject)

CTreeFormView::CTreeFormView() : ui::CFormPage(EmptyPageTemplate()) {
  MapOwnCommands();
}

CTreeFormView::CTreeFormView(int templateId) : ui::CFormPage(templateId) {
  MapOwnCommands();
}

CTreeFormView::CTreeFormView(const ui::DialogTemplate& tmpl) : ui::CFormPage(tmpl) {
  MapOwnCommands();
}

void CTreeFormView::MapOwnCommands() {
  // The first entry of every page's map: a page that takes
  // "VantoUpdateDocument" itself maps it later, and its entry wins.
  MapCommand(GetUpdateDocumentCommandId(), [this] { PostUpdateDocument(); });
}

CTreeFormView::~CTreeFormView() = default;

// Accepts either the scrolling pane or a page that stands without one. A null or foreign widget
// gives null.
CTreeFormView* CTreeFormView::FromPane(QWidget* pane) {
  if (auto* host = dynamic_cast<CFormPane*>(pane)) return host->Page();
  return dynamic_cast<CTreeFormView*>(pane);
}

// The pane is made on the first call and the same one is returned afterwards, since a page can sit
// in only one scroll area.
QWidget* CTreeFormView::CreatePane() {
  if (!m_pPane) m_pPane = new CFormPane(this);
  return m_pPane;
}

// Uses the viewport and not the pane itself, so the space taken by scroll bars is left out.
// Without a pane the page is laid out at its own size.
void CTreeFormView::LayoutForPane() {
  if (m_pPane)
    OnSize(m_pPane->viewport()->width(), m_pPane->viewport()->height());
  else
    OnSize(width(), height());
}

// The page fills the pane but never gets smaller than its size hint: with a hint 500 wide, a pane
// of 300 gives a page of 500 that scrolls, and a pane of 800 gives a page of 800.
void CTreeFormView::OnSize(int cx, int cy) {
  const QSize size = sizeHint();
  resize(std::max(cx, size.width()), std::max(cy, size.height()));
}

// Moves values between copies and controls, TRUE reading the controls and FALSE filling them.
// After filling, SaveToEntity runs while m_nUpdating is still set, so its own UpdateDataSafe(TRUE)
// returns TRUE at once and the copies go to the entry without the controls being read again. A
// caller that gets TRUE from a nested call therefore cannot conclude that an exchange took place.
BOOL CTreeFormView::UpdateDataSafe(BOOL save) {
  if (m_nUpdating) return TRUE;
  m_nUpdating = 1;
  try {
    // m_bExchanging covers just the control exchange, while m_nUpdating also covers the
    // SaveToEntity call after it. CEntryFormPage::OnUpdate tests both and ignores hints that
    // arrive in either phase.
    m_bExchanging = true;
    const bool result = UpdateData(save != FALSE);
    m_bExchanging = false;
    if (!save) SaveToEntity();
    m_nUpdating = 0;
    return result ? TRUE : FALSE;
  } catch (const std::exception&) {
    m_bExchanging = false;
    m_nUpdating = 0;
    return FALSE;
  }
}

// The base handler is named explicitly. An unqualified HandleCommand would come back through the
// override below and recurse without end.
BOOL CTreeFormView::OnCommand(UINT id, LPARAM /*extra*/) {
  return ui::CCmdTarget::HandleCommand(id) ? TRUE : FALSE;
}

// Without a state object the command is carried out, with one only its state is updated. This path
// goes straight to the command map and does not pass through OnCommand, so an override of
// OnCommand does not see these commands.
BOOL CTreeFormView::OnCmdMsg(UINT id, ui::CCmdUI* state) {
  if (!state) return ui::CCmdTarget::HandleCommand(id) ? TRUE : FALSE;
  return ui::CCmdTarget::UpdateCommand(*state) ? TRUE : FALSE;
}

// Leads commands into OnCommand, which a derived page can override to step in before the command
// map.
bool CTreeFormView::HandleCommand(unsigned id) {
  return OnCommand(id, 0) != FALSE;
}

// A page ignores the change it reported itself. Other hints only repaint here; reloading values is
// left to derived pages.
void CTreeFormView::OnUpdate(CView* sender, LPARAM hint, CObject* /*hintObject*/) {
  if (hint == kHintEntryChanged && sender == this) return;
  update();
}

void CTreeFormView::SendRequestUp(CTreeUpRequest* request) {
  if (m_pEntry) m_pEntry->HandleRequestUp(request);
}

void CTreeFormView::SendRequestDown(CTreeRequest* request) {
  if (m_pEntry) m_pEntry->HandleRequest(request);
}

// The page passes itself along as the parameter of the posted command. Nothing is posted when the
// tree window is gone or is not a CProjectTree.
void CTreeFormView::PostUpdateDocument() {
  if (auto* tree = dynamic_cast<CProjectTree*>(m_pTreeWindow.data()))
    tree->PostCommand(GetUpdateDocumentCommandId(), reinterpret_cast<LPARAM>(this));
}

CTreeDocument* CTreeFormView::GetEntryDocument() const {
  return m_pEntry ? m_pEntry->GetDocument() : nullptr;
}

// Leaves the page in place but empty and disabled, and unlike LeaveDocument it keeps the document
// and tree window.
void CTreeFormView::DetachEntry() {
  SetEntry(nullptr);
  setEnabled(false);
}

// Cuts all three ties of the page: the document's view list, the tree window and the entry. After
// this PostUpdateDocument does nothing and GetEntryDocument gives null.
void CTreeFormView::LeaveDocument() {
  if (CDocument* document = CView::GetDocument()) document->RemoveView(this);
  m_pTreeWindow = nullptr;
  SetEntry(nullptr);
}

// Draws the title strip over the top 30 pixels of the page: 2 blue, 24 grey, 2 white and 2 blue.
// Controls of a template have to start below it. An empty title still gets the strip, only without
// text.
void CTreeFormView::paintEvent(QPaintEvent* event) {
  ui::CFormPage::paintEvent(event);
  QPainter painter(this);
  const int w = width();
  painter.fillRect(0, 0, w, 2, QColor(81, 81, 209));
  painter.fillRect(0, 2, w, 24, QColor(224, 224, 224));
  painter.fillRect(0, 26, w, 2, Qt::white);
  painter.fillRect(0, 28, w, 2, QColor(81, 81, 209));
  const QString title = GetTitle();
  if (title.isEmpty()) return;
  QFont font(QStringLiteral("Verdana"));
  // Converts 10 points to pixels for the current resolution: at 96 dpi 10 * 96 / 72 is 13.3, which
  // rounds to 13. The lower bound of 1 is there because Qt accepts only pixel sizes above zero.
  font.setPixelSize(std::max(1, int(std::lround(10.0 * logicalDpiY() / 72.0))));
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(font);
  // drawText takes the baseline, so the ascent is added to put the top of the text 5 pixels down.
  painter.drawText(12, 5 + metrics.ascent(), title);
}

// --- CEntryFormPage ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEntryFormPage, CTreeFormView)

CFormFieldBinding FormField(int controlId, CFormFieldBinding::Kind kind, int field, const char* key,
                            int enabledBy) {
  CFormFieldBinding b;
  b.controlId = controlId;
  b.kind = kind;
  b.field = field;
  if (key) b.key = QString::fromUtf8(key);
  b.enabledBy = enabledBy;
  return b;
}

CFormStretch FormStretch(int controlId, int margin, bool down, int minHeight) {
  CFormStretch s;
  s.controlId = controlId;
  s.margin = margin;
  s.down = down;
  s.minHeight = minHeight;
  return s;
}

// A tab area grows with the pane in both directions but does not shrink below its template
// rectangle. With extent off it does not count towards the page size in OnSize, so the stretched
// tab control cannot itself force the page to scroll.
CFormStretch TabAreaStretch(int tabControlId, int margin) {
  CFormStretch tabs = FormStretch(tabControlId, margin, true);
  tabs.atLeastTemplate = true;
  tabs.extent = false;
  return tabs;
}

// m_copies gets one slot for each binding here, and the list of bindings must keep its length and
// order from then on, because copies are found by position. The signals used, clicked and
// activated, come from user action and not from setChecked or setCurrentIndex, so filling the
// controls does not run the handlers.
CEntryFormPage::CEntryFormPage(const CFormPageInfo& info)
    : CTreeFormView(info.templateId), m_info(info), m_copies(info.fields.size()) {
  for (const CFormFieldBinding& binding : m_info.fields) {
    if (binding.kind == CFormFieldBinding::Kind::Check) {
      if (auto* box = GetDlgItemAs<QAbstractButton>(binding.controlId)) {
        const int id = binding.controlId;
        QObject::connect(box, &QAbstractButton::clicked, this,
                         [this, id] { OnCheckBoxClicked(id); });
      }
    } else if (binding.kind == CFormFieldBinding::Kind::List) {
      // The position of an item is the stored integer of a List field, so reordering the items
      // changes the meaning of saved values.
      if (auto* combo = GetDlgItemAs<QComboBox>(binding.controlId)) {
        combo->clear();
        combo->addItems(binding.items);
      }
    } else if (binding.kind == CFormFieldBinding::Kind::ComboText) {
      if (auto* combo = GetDlgItemAs<QComboBox>(binding.controlId)) {
        combo->setEditable(true);
        // Text typed into the edit must not become a list item, since OnComboChosen and the value
        // lookup rely on the positions of the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->clear();
        combo->addItems(binding.items);
        const int id = binding.controlId;
        QObject::connect(combo, &QComboBox::activated, this, [this, id] { OnComboChosen(id); });
      }
    }
  }
}

CEntryFormPage::~CEntryFormPage() = default;

// The result points into m_info.fields. Callers subtract fields.data() from it to get the index of
// the matching copy, so a binding from elsewhere must not be used that way.
const CFormFieldBinding* CEntryFormPage::FindBinding(int controlId) const {
  for (const CFormFieldBinding& binding : m_info.fields)
    if (binding.controlId == controlId) return &binding;
  return nullptr;
}

const CFormColumnChoice* CEntryFormPage::FindColumnChoice(int comboId) const {
  for (const CFormColumnChoice& choice : m_info.columns)
    if (choice.comboId == comboId) return &choice;
  return nullptr;
}

// Only a CPatternEntry is accepted. Another kind of entry leaves the typed pointer and the base
// class entry both null, so the two cannot disagree.
void CEntryFormPage::SetEntry(CTreeEntry* entry) {
  m_pTypedEntry = dynamic_cast<CPatternEntry*>(entry);
  CTreeFormView::SetEntry(m_pTypedEntry);
}

QString CEntryFormPage::GetTitle() const {
  const int id = m_info.titleId ? m_info.titleId : m_info.templateId;
  if (!id) return QString();
  return LoadResString(unsigned(id));
}

// A key set in the binding takes precedence over the one from the entry's class. Without either
// the key is empty, which is the case when no entry is set yet.
QString CEntryFormPage::ControlKey(const CFormFieldBinding& binding) const {
  if (!binding.key.isEmpty()) return binding.key;
  return m_pTypedEntry ? m_pTypedEntry->GetClassInfo().GetFormKey(binding.field) : QString();
}

// Replaces plain template controls by the framework's own classes. A control that already has the
// right class is skipped, so a repeated call neither replaces it nor connects its click a second
// time. It runs after the entry is set, because the field keys may come from the entry.
void CEntryFormPage::SubclassControls() {
  for (const CFormBrowse& browse : m_info.browse) {
    if (!GetDlgItem(browse.buttonId) || dynamic_cast<CImageButton*>(GetDlgItem(browse.buttonId)))
      continue;
    if (auto* button = SubclassDlgItem(browse.buttonId, new CImageButton())) {
      button->SetImages(570, 16, 16, RGB(255, 255, 255));
      if (!browse.toolTip.isEmpty()) button->setToolTip(browse.toolTip);
      // The handler keeps a pointer into m_info.browse, so that list must not be changed once the
      // buttons are connected.
      const CFormBrowse* which = &browse;
      QObject::connect(button, &QAbstractButton::clicked, this,
                       [this, which] { OnBrowse(*which); });
    }
  }
  for (const CFormFieldBinding& binding : m_info.fields) {
    if (binding.kind == CFormFieldBinding::Kind::Memo) {
      if (!GetDlgItemAs<QPlainTextEdit>(binding.controlId)) continue;
      if (dynamic_cast<CMemoEdit*>(GetDlgItem(binding.controlId))) continue;
      if (auto* memo = SubclassDlgItem(binding.controlId, new CMemoEdit))
        memo->SetFieldKey(ControlKey(binding));
      continue;
    }
    using K = CFormFieldBinding::Kind;
    const bool edit = binding.kind == K::Text || binding.kind == K::Decimal ||
                      binding.kind == K::Integer || binding.kind == K::Date ||
                      binding.kind == K::Time;
    if (!edit || !GetDlgItemAs<QLineEdit>(binding.controlId)) continue;
    if (dynamic_cast<CNotifyChangeEdit*>(GetDlgItem(binding.controlId))) continue;
    // Texts and times get the validating edit, dates the date edit, numbers
    // the numeric one.
    CNotifyChangeEdit* replacement = nullptr;
    if (binding.kind == K::Text || binding.kind == K::Time)
      replacement = new CNotifyChangeEdit;
    else if (binding.kind == K::Date)
      replacement = new CDateEdit;
    else
      replacement = new CNumEdit;
    auto* field = SubclassDlgItem(binding.controlId, replacement);
    // A control that could not be replaced stays as it is in the template and gets no alignment or
    // key.
    if (!field) continue;
    if (binding.kind == K::Decimal || binding.kind == K::Integer)
      field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A whole-number field takes no decimal point.
    if (binding.kind == K::Integer) static_cast<CNumEdit*>(field)->SetIntegerDisplay(1);
    field->SetFieldKey(ControlKey(binding));
  }
}

// Runs once per page, guarded by m_bInitialised. Controls are replaced before values are copied,
// so that the values land in the final widgets, and OnUpdate does not load from the entry until
// the flag is set at the end.
void CEntryFormPage::OnInitialUpdate() {
  if (m_bInitialised) return;
  SetInitializing(1);
  SubclassControls();
  // The column names are read once per page, before the entry's name is
  // shown in the combo box's edit.
  for (const CFormColumnChoice& choice : m_info.columns)
    if (auto* combo = GetDlgItemAs<QComboBox>(choice.comboId); combo && choice.fill)
      choice.fill(GetEntry(), combo);
  if (GetEntry()) GetEntry()->BeforeEdit();
  CopyEntryToControls();
  // The template's own initial exchange (values into the controls).
  UpdateDataSafe(FALSE);
  // Each check box's click handler once, so that its dependants get their
  // state (and the box's value reaches the entry, as a click would).
  for (const CFormFieldBinding& binding : m_info.fields)
    if (binding.kind == CFormFieldBinding::Kind::Check) OnCheckBoxClicked(binding.controlId);
  // Fields that the entry's kept record version cannot hold are shown but
  // not edited.
  const bool anyUnstorable =
      std::any_of(m_info.fields.begin(), m_info.fields.end(),
                  [this](const CFormFieldBinding& binding) { return !IsStorable(binding); });
  // Applies the current editing state again with unchanged value, purely so that fields which
  // cannot be stored become locked and get their tooltip.
  if (anyUnstorable) EnableEditing(m_bEditing ? TRUE : FALSE);
  m_bInitialised = true;
  SetInitializing(0);
}

// Without an entry nothing is known against a field, so it counts as storable.
bool CEntryFormPage::IsStorable(const CFormFieldBinding& binding) const {
  return !m_pTypedEntry || m_pTypedEntry->CanStoreField(binding.field);
}

// The tooltip is compared before it is cleared, so that a tooltip set for another reason survives
// on a storable field.
void CEntryFormPage::MarkUnstorable(QWidget* control, bool storable) {
  static const QString kNotStored = QStringLiteral(
      "Dieses Feld wird in der gespeicherten Fassung des Eintrags nicht "
      "gespeichert (Programmstart mit NOUPDATE).");
  if (!storable)
    control->setToolTip(kNotStored);
  else if (control->toolTip() == kNotStored)
    control->setToolTip(QString());
}

namespace {

// A ComboText's stored value as it is shown, and a shown text as stored.
QString ShownComboText(const CFormFieldBinding& binding, const QString& stored) {
  const qsizetype index = binding.values.indexOf(stored);
  return index >= 0 && index < binding.items.size() ? binding.items[index] : stored;
}

// The inverse of ShownComboText. If two items have the same text, the first one decides which
// value is stored.
QString StoredComboText(const CFormFieldBinding& binding, const QString& shown) {
  const qsizetype index = binding.items.indexOf(shown);
  return index >= 0 && index < binding.values.size() ? binding.values[index] : shown;
}

}  // namespace

// Reads the entry into the copies and touches no control. Each kind uses one member of the copy:
// text, date, number or integer, and check boxes hold 0 or 1 in integer.
void CEntryFormPage::CopyFields() {
  CPatternEntry* entry = m_pTypedEntry;
  if (!entry) return;
  for (size_t i = 0; i < m_info.fields.size(); ++i) {
    const CFormFieldBinding& binding = m_info.fields[i];
    Copy& copy = m_copies[i];
    switch (binding.kind) {
      case CFormFieldBinding::Kind::Text:
      case CFormFieldBinding::Kind::Memo:
      case CFormFieldBinding::Kind::Time:
        copy.text = entry->GetTextField(binding.field);
        break;
      case CFormFieldBinding::Kind::ComboText:
        copy.text = ShownComboText(binding, entry->GetTextField(binding.field));
        break;
      case CFormFieldBinding::Kind::Date:
        copy.date = entry->GetDateField(binding.field);
        break;
      case CFormFieldBinding::Kind::Decimal:
        copy.number = entry->GetDoubleField(binding.field);
        break;
      case CFormFieldBinding::Kind::Integer:
      case CFormFieldBinding::Kind::List:
        copy.integer = entry->GetIntField(binding.field);
        break;
      case CFormFieldBinding::Kind::Check:
        copy.integer = entry->GetBoolField(binding.field) ? 1 : 0;
        break;
    }
  }
}

void CEntryFormPage::CopyEntryToControls() {
  if (!m_pTypedEntry) return;
  CopyFields();
  UpdateDataSafe(FALSE);
}

void CEntryFormPage::RefreshControls() {
  if (!m_pTypedEntry) return;
  CopyFields();
  UpdateDataSafe(FALSE);
}

// The values are copied again after BeforeEdit, so that anything it changes in the entry reaches
// the controls. Without an entry the controls are just filled from the existing copies.
BOOL CEntryFormPage::LoadFromEntity() {
  if (CTreeEntry* entry = GetEntry()) {
    RefreshControls();
    entry->BeforeEdit();
    CopyEntryToControls();
  }
  return UpdateDataSafe(FALSE);
}

double CEntryFormPage::ParseDecimalText(const QString& input, double emptyValue) {
  return ReadDecimalText(input, emptyValue);
}

// Tells three results apart: an empty string for empty input, a formatted time, and nullopt for
// input that is no time. Digits without a colon are split by length: "7" becomes "7:00", "930"
// becomes "9:30" and "1745" becomes "17:45", while "12345" is refused. ReformatDate then decides
// whether the result is a real time.
std::optional<QString> CEntryFormPage::ReadTimeText(const QString& input) {
  const QString text = input.trimmed();
  if (text.isEmpty()) return QString();
  QString time;
  if (text.indexOf(u':') > 0)
    time = text;
  else if (text.size() <= 2)
    time = text + QStringLiteral(":00");
  else if (text.size() == 3)
    time = text.left(1) + u':' + text.mid(1);
  else if (text.size() == 4)
    time = text.left(2) + u':' + text.mid(2);
  else
    return std::nullopt;
  const QString formatted = ReformatDate(time, QStringLiteral("%H:%M"));
  if (formatted.isEmpty()) return std::nullopt;
  return formatted;
}

// Input that is no time keeps the stored text, but empty input clears it, because ReadTimeText
// returns a present, empty string for that.
QString CEntryFormPage::ParseTimeText(const QString& input, const QString& stored) {
  return ReadTimeText(input).value_or(stored);
}

// Returns true when the typed date or time is refused; the caller must then leave the copy alone.
// Empty input is never refused, as it clears the field. The control is set back to the kept value
// before the message appears, so reading it again finds valid text and does not report the same
// error twice.
bool CEntryFormPage::RefuseTypedValue(const CFormFieldBinding& binding, const QString& typed,
                                      const Copy& copy) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return false;
  const bool date = binding.kind == CFormFieldBinding::Kind::Date;
  if (date ? IsValidDate(ParseDateInput(text)) : ReadTimeText(text).has_value()) return false;
  const QString kept =
      date ? (copy.date.GetStatus() == COleDateTime::valid ? FormatDate(copy.date) : QString())
           : FormatTimeText(copy.text);
  // A stored text that is no time (an older record's) is shown as it is:
  // left untouched, it is no input to refuse.
  if (text == kept.trimmed()) return false;
  // The field shows its value again (and its hint for it); the entry
  // keeps it.
  SetDlgItemText(binding.controlId, kept);
  if (auto* field = dynamic_cast<CNotifyChangeEdit*>(GetDlgItem(binding.controlId))) {
    // The mark for invalid input was set for the typed text and has to be worked out anew for the
    // restored one.
    field->SetValid(field->Validate(kept));
    field->update();
  }
  const QString keptText =
      kept.isEmpty() ? QStringLiteral("bleibt leer") : QStringLiteral("behält „%1“").arg(kept);
  if (date)
    ReportError(QStringLiteral("„%1“ ist kein gültiges Datum (zum Beispiel "
                               "„31.12.2026“). Das Feld %2.")
                    .arg(text, keptText),
                QStringLiteral("Ungültiges Datum"), TRUE);
  else
    ReportError(QStringLiteral("„%1“ ist keine gültige Uhrzeit (zum Beispiel "
                               "„17:45“ oder „1745“). Das Feld %2.")
                    .arg(text, keptText),
                QStringLiteral("Ungültige Uhrzeit"), TRUE);
  return true;
}

// A stored text that cannot be read as a time is returned unchanged, so that old data stays
// visible instead of turning into an empty field.
QString CEntryFormPage::FormatTimeText(const QString& stored) {
  if (stored.isEmpty()) return QString();
  const QString formatted = ReformatDate(stored, QStringLiteral("%H:%M"));
  return formatted.isEmpty() ? stored : formatted;
}

// Moves values between copies and controls in the direction given by dx and does not touch the
// entry. ValidatePage runs before the first control is read.
void CEntryFormPage::DoDataExchange(ui::CDataExchange* dx) {
  if (dx->m_bSaveAndValidate) ValidatePage();
  for (size_t i = 0; i < m_info.fields.size(); ++i) {
    const CFormFieldBinding& binding = m_info.fields[i];
    Copy& copy = m_copies[i];
    // A binding may name a control that the template lacks. Its copy then keeps the value from the
    // entry, and saving writes that same value back.
    if (!GetDlgItem(binding.controlId)) continue;
    switch (binding.kind) {
      case CFormFieldBinding::Kind::Text:
      case CFormFieldBinding::Kind::ComboText:
        ui::DDX_Text(dx, binding.controlId, copy.text);
        break;
      case CFormFieldBinding::Kind::Integer:
        ui::DDX_Text(dx, binding.controlId, copy.integer);
        break;
      case CFormFieldBinding::Kind::Check:
        // A radio button of an exclusive group is cleared the way the
        // group allows.
        if (!dx->m_bSaveAndValidate && qobject_cast<QRadioButton*>(GetDlgItem(binding.controlId)))
          CheckDlgButton(binding.controlId, copy.integer);
        else
          ui::DDX_Check(dx, binding.controlId, copy.integer);
        break;
      case CFormFieldBinding::Kind::List:
        ui::DDX_CBIndex(dx, binding.controlId, copy.integer);
        break;
      case CFormFieldBinding::Kind::Memo: {
        auto* memo = qobject_cast<QPlainTextEdit*>(dx->PrepareCtrl(binding.controlId));
        if (!memo) break;
        if (dx->m_bSaveAndValidate)
          copy.text = memo->toPlainText();
        else if (!memo->hasFocus() && memo->toPlainText() != copy.text)
          memo->setPlainText(copy.text);  // text being typed is left as it is
        break;
      }
      case CFormFieldBinding::Kind::Decimal:
      case CFormFieldBinding::Kind::Date:
      // These kinds are exchanged as formatted text. When saving, an empty decimal becomes the
      // binding's emptyValue, and a refused date or time leaves the copy at its last good value
      // while the remaining fields are still read.
      case CFormFieldBinding::Kind::Time: {
        QWidget* control = dx->PrepareCtrl(binding.controlId);
        const QString typed = GetDlgItemText(binding.controlId);
        if (dx->m_bSaveAndValidate) {
          if (binding.kind == CFormFieldBinding::Kind::Decimal)
            copy.number = ParseDecimalText(typed, binding.emptyValue);
          else if (RefuseTypedValue(binding, typed, copy))
            break;
          else if (binding.kind == CFormFieldBinding::Kind::Date)
            copy.date = ParseDateInput(typed);
          else
            copy.text = ParseTimeText(typed, copy.text);
        } else if (auto* field = dynamic_cast<CNotifyChangeEdit*>(control);
                   field ? !field->GetFocused() : !control->hasFocus()) {
          // An edit the user is typing in keeps what was typed.
          QString shown;
          if (binding.kind == CFormFieldBinding::Kind::Decimal)
            shown = FormatDecimal(copy.number, binding.decimals, QString());
          else if (binding.kind == CFormFieldBinding::Kind::Date)
            shown =
                copy.date.GetStatus() == COleDateTime::valid ? FormatDate(copy.date) : QString();
          else
            shown = FormatTimeText(copy.text);
          SetDlgItemText(binding.controlId, shown);
        }
        break;
      }
    }
  }
}

// Writes the copies to the entry. Called directly, it first reads the controls; called from
// UpdateDataSafe(FALSE), that read is skipped by the m_nUpdating guard. Each case compares before
// it writes, because after the write the old value is gone and the change could no longer be
// detected.
void CEntryFormPage::SaveToEntity() {
  CPatternEntry* entry = m_pTypedEntry;
  if (!entry) return;
  // Every control is read before any field is written: a control that
  // cannot be read leaves the whole entry as it was.
  if (!UpdateDataSafe(TRUE)) throw CUserException();
  for (size_t i = 0; i < m_info.fields.size(); ++i) {
    const CFormFieldBinding& binding = m_info.fields[i];
    const Copy& copy = m_copies[i];
    const int field = binding.field;
    switch (binding.kind) {
      case CFormFieldBinding::Kind::Text:
      case CFormFieldBinding::Kind::Memo:
        if (entry->GetTextField(field) != copy.text) SetModified(1);
        entry->SetTextField(field, copy.text);
        break;
      case CFormFieldBinding::Kind::ComboText: {
        // The copy holds the text as shown, so it is translated back before both the comparison
        // and the write.
        const QString stored = StoredComboText(binding, copy.text);
        if (entry->GetTextField(field) != stored) SetModified(1);
        entry->SetTextField(field, stored);
        break;
      }
      case CFormFieldBinding::Kind::Time:
        // Both sides are formatted first, so two spellings of the same time do not mark the page
        // as modified.
        if (FormatTimeText(entry->GetTextField(field)) != FormatTimeText(copy.text)) SetModified(1);
        entry->SetTextField(field, copy.text);
        break;
      case CFormFieldBinding::Kind::Date:
        if (FormatDate(entry->GetDateField(field)) != FormatDate(copy.date)) SetModified(1);
        entry->SetDateField(field, copy.date);
        break;
      case CFormFieldBinding::Kind::Decimal:
        // The control shows only binding.decimals places, so the comparison uses the same
        // precision. With two places, a stored 1.234 read back as 1.23 is not a change.
        if (RoundDecimal(entry->GetDoubleField(field), binding.decimals) !=
            RoundDecimal(copy.number, binding.decimals))
          SetModified(1);
        entry->SetDoubleField(field, copy.number);
        break;
      case CFormFieldBinding::Kind::Integer:
      case CFormFieldBinding::Kind::List:
        if (entry->GetIntField(field) != copy.integer) SetModified(1);
        entry->SetIntField(field, copy.integer);
        break;
      case CFormFieldBinding::Kind::Check:
        if ((entry->GetBoolField(field) != FALSE) != (copy.integer != 0)) SetModified(1);
        entry->SetBoolField(field, copy.integer != 0 ? TRUE : FALSE);
        break;
    }
  }
  if (GetModified()) AfterSave();
}

// A missing control or one that is no button counts as not checked, so fields depending on it stay
// locked.
bool CEntryFormPage::IsChecked(int controlId) const {
  auto* box = GetDlgItemAs<QAbstractButton>(controlId);
  return box && box->isChecked();
}

// Sets the state of the controls that hang on a check box. Such a field is open only if the page
// is being edited, its box is checked and the entry can store it. Bindings with enabledBy 0 are
// left as EnableEditing set them.
void CEntryFormPage::UpdateDependants() {
  for (const CFormFieldBinding& binding : m_info.fields) {
    if (!binding.enabledBy) continue;
    QWidget* control = GetDlgItem(binding.controlId);
    if (!control) continue;
    const bool on = m_bEditing && IsChecked(binding.enabledBy) && IsStorable(binding);
    if (auto* edit = qobject_cast<QLineEdit*>(control);
        edit && (binding.kind == CFormFieldBinding::Kind::Text ||
                 binding.kind == CFormFieldBinding::Kind::Date ||
                 binding.kind == CFormFieldBinding::Kind::Time))
      edit->setReadOnly(!on);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
      memo->setReadOnly(!on);
    else
      control->setEnabled(on);
    control->update();
  }
  for (const CFormBrowse& browse : m_info.browse) {
    if (QWidget* button = GetDlgItem(browse.buttonId)) {
      button->setEnabled(m_bEditing && (!browse.enabledBy || IsChecked(browse.enabledBy)));
      button->update();
    }
  }
}

// Used after a value has been written straight to the entry. The notification and OnEdited happen
// even when changed is false; the flag only decides about the repaint.
void CEntryFormPage::ReportDirectChange(bool changed) {
  PostUpdateDocument();
  if (CPatternEntry* entry = m_pTypedEntry) {
    // The page already shows the change; reloading it for its own hint
    // would drop what was typed into other controls and not yet saved
    // (the commit posted above saves it).
    m_bReportingChange = true;
    entry->NotifyChanged(this);
    m_bReportingChange = false;
    entry->OnEdited(1);
  }
  if (changed) repaint();
}

// Takes a list choice over into the entry at once. A column combo writes two fields, the name and
// the number, and both are written before the entry is told, so that it sees them in agreement.
void CEntryFormPage::OnComboChosen(int controlId) {
  CPatternEntry* entry = m_pTypedEntry;
  const CFormFieldBinding* binding = FindBinding(controlId);
  auto* combo = GetDlgItemAs<QComboBox>(controlId);
  if (!entry || !binding || !combo || !m_bEditing) return;
  const int index = combo->currentIndex();
  if (index < 0) return;
  const QString text = combo->itemText(index);
  if (combo->currentText() != text) combo->setEditText(text);
  Copy& copy = m_copies[size_t(binding - m_info.fields.data())];
  const QString stored = StoredComboText(*binding, text);
  // The copy and the entry are both checked, since either may lag behind the other: typed text may
  // have been read into the copy before it reached the entry.
  const bool nameChanged = copy.text != text || entry->GetTextField(binding->field) != stored;
  // A column name chosen from the list also gives the column's number.
  const CFormColumnChoice* choice = FindColumnChoice(controlId);
  const CFormFieldBinding* number = choice ? FindBinding(choice->numberId) : nullptr;
  Copy* numberCopy = number ? &m_copies[size_t(number - m_info.fields.data())] : nullptr;
  // Column numbers start at 1 and list positions at 0, so the third item gives column 3.
  const int column = index + 1;
  const bool numberChanged =
      numberCopy && (numberCopy->integer != column || entry->GetIntField(number->field) != column);
  if (!nameChanged && !numberChanged) return;
  // The snapshot must be taken before the first write, because OnChanged receives it as the state
  // before the change. It stays owned here and is released on return.
  std::unique_ptr<CTreeEntry> snapshot(entry->Snapshot());
  copy.text = text;
  entry->SetTextField(binding->field, stored);
  if (numberCopy) {
    numberCopy->integer = column;
    entry->SetIntField(number->field, column);
    SetDlgItemText(number->controlId, QString::number(column));
  }
  SetModified(1);
  entry->OnChanged(snapshot.get());
  ReportDirectChange(true);
}

void CEntryFormPage::OnBrowse(const CFormBrowse& browse) {
  if (!m_pTypedEntry) return;
  ui::FileDialogRequest request;
  request.filter = LoadResString(unsigned(browse.filterId));
  request.parent = window();
  const std::optional<QString> chosen = ui::GetOpenFileName(request);
  SetBrowsedFile(browse, chosen.value_or(QString()));
}

// Only the edit control is changed here; the copy and the entry follow when the page is next
// saved. An empty path, as from a cancelled dialog, keeps the old text, yet the update is still
// posted.
void CEntryFormPage::SetBrowsedFile(const CFormBrowse& browse, const QString& path) {
  if (!m_pTypedEntry) return;
  if (!path.isEmpty()) SetDlgItemText(browse.editId, path);
  PostUpdateDocument();
}

// Also called by OnInitialUpdate without a click. In that case the copy normally matches the box,
// nothing is written, and the call serves to set the dependants and run OnCheckBoxChanged. The
// dependants are updated before that hook, so a derived page can still adjust them.
void CEntryFormPage::OnCheckBoxClicked(int controlId) {
  CPatternEntry* entry = m_pTypedEntry;
  if (!entry) return;
  const CFormFieldBinding* binding = FindBinding(controlId);
  if (!binding) return;
  const bool checked = IsChecked(controlId);
  Copy& copy = m_copies[size_t(binding - m_info.fields.data())];
  const bool changed = (copy.integer != 0) != checked;
  if (changed) {
    copy.integer = checked ? 1 : 0;
    entry->SetBoolField(binding->field, checked ? TRUE : FALSE);
    SetModified(1);
  }
  UpdateDependants();
  OnCheckBoxChanged(controlId, checked);
  ReportDirectChange(changed);
}

// Locks or opens the fields for editing. Text-like fields become read-only, the others are
// disabled. UpdateDependants must come last, because the loop opens dependent fields without
// looking at their check box.
void CEntryFormPage::EnableEditing(BOOL enable) {
  m_bEditing = enable != FALSE;
  for (const CFormFieldBinding& binding : m_info.fields) {
    QWidget* control = GetDlgItem(binding.controlId);
    if (!control) continue;
    const bool storable = IsStorable(binding);
    MarkUnstorable(control, storable);
    const bool editing = m_bEditing && storable;
    if (binding.kind == CFormFieldBinding::Kind::Text ||
        binding.kind == CFormFieldBinding::Kind::Memo ||
        binding.kind == CFormFieldBinding::Kind::Date ||
        binding.kind == CFormFieldBinding::Kind::Time) {
      // Read-only text can still be selected and copied.
      if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setReadOnly(!editing);
      if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) memo->setReadOnly(!editing);
      continue;
    }
    control->setEnabled(editing);
    // A disabled combo box would otherwise keep showing the selection in its edit.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && !m_bEditing && combo->lineEdit())
      combo->lineEdit()->deselect();
    control->repaint();
  }
  UpdateDependants();
}

// Reloads the page after changes made elsewhere. Hints during an exchange are dropped, since a
// reload would overwrite copies that are just being moved. A changed entry matters only if it is
// the one in g_pShownEntry.
void CEntryFormPage::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
  if (IsExchanging() || GetUpdating()) return;
  if (sender == this) return;
  // "Commit pending edits" is the tree's to answer by copying this page;
  // reloading here would throw away values that the commit refused.
  if (hint == kHintCommitEdits) return;
  if (hint == kHintEntryChanged) {
    if (m_bReportingChange) return;
    auto* changed = static_cast<CHintEntryChanged*>(hintObject);
    if (!changed || changed->GetEntry() != g_pShownEntry) return;
  }
  if (m_bInitialised) LoadFromEntity();
  if (hint != kHintRootReplaced) RefreshControls();
}

// Stretches the listed controls to the pane and then sizes the page around them. With cx 400, a
// margin of 10 and a control at x 20, the width becomes 370. The flag stops a nested call that the
// geometry changes might cause.
void CEntryFormPage::OnSize(int cx, int cy) {
  if (m_bInLayout) return;
  m_bInLayout = true;
  int right = 0;
  int bottom = 0;
  for (QWidget* control : Controls()) {
    if (!control) continue;
    QRect rect = control->geometry();
    const int id = GetDlgCtrlID(control);
    auto stretch = std::find_if(m_info.stretch.begin(), m_info.stretch.end(),
                                [id](const CFormStretch& s) { return s.controlId == id; });
    const bool counts = stretch == m_info.stretch.end() || stretch->extent;
    if (counts) {
      right = std::max(right, rect.x() + rect.width());
      bottom = std::max(bottom, rect.y() + rect.height());
    }
    if (stretch == m_info.stretch.end()) continue;
    // The rectangle from the first layout is remembered, because later ones have already been
    // stretched and could not serve as the template's minimum.
    auto first = std::find_if(m_templateRects.begin(), m_templateRects.end(),
                              [id](const auto& r) { return r.first == id; });
    if (first == m_templateRects.end())
      first = m_templateRects.insert(m_templateRects.end(), {id, rect});
    int width = std::max(1, cx - stretch->margin - rect.x());
    int height = rect.height();
    if (stretch->down) height = std::max(cy - stretch->margin - rect.y(), stretch->minHeight);
    if (stretch->atLeastTemplate) {
      // QRect::right() is x plus width minus 1, so 1 is added to get the outer edge from which the
      // smallest width is worked out.
      width = std::max(width, first->second.right() + 1 - rect.x());
      height = std::max(height, first->second.bottom() + 1 - rect.y());
    }
    rect.setWidth(width);
    rect.setHeight(height);
    control->setGeometry(rect);
    control->update();
    if (!counts) continue;
    right = std::max(right, rect.x() + rect.width());
    bottom = std::max(bottom, rect.y() + rect.height());
  }
  // The page is as large as its controls reach, and at least the pane.
  resize(std::max(cx, right), std::max(cy, bottom));
  m_bInLayout = false;
}

// Returns the copy, not what is typed in the control at the moment. An unknown control gives a
// default-constructed date.
COleDateTime CEntryFormPage::GetCopyDate(int controlId) const {
  const CFormFieldBinding* binding = FindBinding(controlId);
  return binding ? m_copies[size_t(binding - m_info.fields.data())].date : COleDateTime();
}

QString CEntryFormPage::GetCopyText(int controlId) const {
  const CFormFieldBinding* binding = FindBinding(controlId);
  return binding ? m_copies[size_t(binding - m_info.fields.data())].text : QString();
}

// Integer, List and Check fields keep their value in the integer member, so the kind decides which
// one is read. An unknown control gives 0.
double CEntryFormPage::GetCopyNumber(int controlId) const {
  const CFormFieldBinding* binding = FindBinding(controlId);
  if (!binding) return 0;
  const Copy& copy = m_copies[size_t(binding - m_info.fields.data())];
  return binding->kind == CFormFieldBinding::Kind::Decimal ? copy.number : copy.integer;
}

// Changes the copy and the control together, so that neither overwrites the other at the next
// exchange; the entry gets the text on the next save. Unlike the regular exchange this also
// replaces text in a field that has the focus. For a time the copy keeps the text as given and
// only the display is formatted.
void CEntryFormPage::SetCopyText(int controlId, const QString& text) {
  const CFormFieldBinding* binding = FindBinding(controlId);
  if (!binding) return;
  m_copies[size_t(binding - m_info.fields.data())].text = text;
  if (binding->kind == CFormFieldBinding::Kind::Memo) {
    if (auto* memo = GetDlgItemAs<QPlainTextEdit>(controlId)) memo->setPlainText(text);
    return;
  }
  SetDlgItemText(controlId,
                 binding->kind == CFormFieldBinding::Kind::Time ? FormatTimeText(text) : text);
}

// A date without valid status is kept in the copy but shown as an empty field, the same way
// DoDataExchange shows it.
void CEntryFormPage::SetCopyDate(int controlId, const COleDateTime& date) {
  const CFormFieldBinding* binding = FindBinding(controlId);
  if (!binding) return;
  m_copies[size_t(binding - m_info.fields.data())].date = date;
  SetDlgItemText(controlId, date.GetStatus() == COleDateTime::valid ? FormatDate(date) : QString());
}
