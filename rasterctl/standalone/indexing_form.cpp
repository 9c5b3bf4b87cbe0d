/*
 * Drives the indexing of a folder's raster images: for each image the user fills a column of
 * fields, whose texts become one line of the run's index file. The fields are built from a
 * definition, and Run holds the image list, the position and the file. Images are opened and
 * closed through hooks, which are tested before they are called. Showing the window starts or
 * continues the run; Enter on the last enabled field or the arrow buttons save the line and move
 * on. Run.LastImage of -1 means that there is no run, and Run.MovingOn must be set before the
 * window closes if the run is to outlive it.
 */
#include "rasterctl/standalone/indexing_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "platform/win/process.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/paper_formats.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/standalone/dialog_checks.h"
#include "rasterctl/standalone/help_topics.h"
#include "rasterctl/standalone/index_dialogs.h"
#include "rasterctl/vector/grid_text_table.h"

namespace fs = std::filesystem;

namespace {

// Fields are numbered from 1 and index the widget and slot arrays directly, so entry 0 stays
// unused. A number outside the range is moved to its nearer end: 0 or -1 gives slot 1.
size_t FieldSlot(int32_t field) {
  return static_cast<size_t>(std::clamp(field, 1, kIndexFieldSlots));
}

// The drop-down box of a field: it tells the form when its list opens.
class TFieldBox : public QComboBox {
 public:
  // The box is editable, but NoInsert keeps Enter from adding the typed text to the list;
  // SaveRecord alone decides what becomes history.
  TFieldBox(std::function<void()> on_drop_down, QWidget* parent)
      : QComboBox(parent), on_drop_down_(std::move(on_drop_down)) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(16);
  }
  // The callback runs before the list opens, while the box still holds the text that a choice will
  // overwrite.
  void showPopup() override {
    if (on_drop_down_) on_drop_down_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> on_drop_down_;
};

constexpr int kIndexFormWidth = 256;
constexpr int kIndexFormTopRow = 28;  // the buttons above the fields

}  // namespace

// BuildControls comes first because LoadDefinition writes into the labels and boxes it creates.
// The timers get their intervals here but run only from FormShow to FormClose.
TDlg_ComboEdit::TDlg_ComboEdit(TRasterEngine& engine, TIndexingHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      engine_(engine),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("Dlg_ComboEdit"));
  setWindowTitle(QStringLiteral("Indexing"));
  BuildControls();
  index_dialog_ = new TDlg_Index(engine_, this);
  index_table_ = new TDlg_IndexTab(
      engine_, [this] { LoadRecord(); }, this);
  // The callback belongs to the Run object, so code that replaces Run as a whole has to carry it
  // over, as LoadIndexFile does.
  Run.ConfirmReplace = [this](const std::string& file) { return ConfirmReplace(file); };
  TimerMemo.setInterval(200);
  TimerCombo.setInterval(50);
  TimerRef.setInterval(500);
  connect(&TimerMemo, &QTimer::timeout, this, [this] { TimerMemoTimer(); });
  connect(&TimerCombo, &QTimer::timeout, this, [this] { TimerComboTimer(); });
  connect(&TimerRef, &QTimer::timeout, this, [this] { TimerRefTimer(); });
  LoadDefinition();
  AddHelpKey(this, engine_, 1068);
}

TDlg_ComboEdit::~TDlg_ComboEdit() = default;

// Creates every widget once, for all field slots; LoadDefinition and LayoutFields later fill them
// and show those the definition uses. The event filter on the buttons, boxes and check boxes
// brings their key presses to FormKeyDown, whichever of them has the focus.
void TDlg_ComboEdit::BuildControls() {
  auto tool = [this](const char* name, const QString& text, const QString& tip) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(tip);
    button->installEventFilter(this);
    return button;
  };
  start_ = tool("SpeedButtonStart", QStringLiteral("|<"), QString::fromUtf8("Erstes Bild"));
  prev_ = tool("SpeedButtonPrev", QStringLiteral("<"), QString::fromUtf8("Vorheriges Bild"));
  next_ = tool("SpeedButtonNext", QStringLiteral(">"), QString::fromUtf8("Nächstes Bild"));
  end_ = tool("SpeedButtonEnd", QStringLiteral(">|"), QString::fromUtf8("Letztes Bild"));
  edit_ = tool("SpeedButtonEdit", QStringLiteral("Edit"), QStringLiteral("Edit"));
  edit_->setCheckable(true);
  QFont bold = edit_->font();
  bold.setBold(true);
  edit_->setFont(bold);
  lomsel_ = tool("SpeedButtonLomSel", QStringLiteral("LomSel"), QString::fromUtf8("Auswahl"));
  int x = 4;
  for (QToolButton* b : {start_, prev_, next_, end_, edit_, lomsel_}) {
    const int w = b == edit_ || b == lomsel_ ? 48 : 28;
    b->setGeometry(x, 2, w, 24);
    x += w + 2;
  }
  connect(start_, &QToolButton::clicked, this, [this] { Navigate(0); });
  connect(prev_, &QToolButton::clicked, this, [this] { Navigate(1); });
  connect(next_, &QToolButton::clicked, this, [this] { Navigate(2); });
  connect(end_, &QToolButton::clicked, this, [this] { Navigate(3); });
  connect(edit_, &QToolButton::clicked, this, [this] { SetEditMode(edit_->isChecked()); });
  connect(lomsel_, &QToolButton::clicked, this, [this] {
    // One button serves both halves of the external selection: the first click starts the program,
    // the next one fetches its answer.
    if (SelectPending) {
      ReadSelection();
    } else {
      StartSelection();
    }
  });
  SetEditMode(false);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fields_ = new QWidget;
  fields_->setObjectName(QStringLiteral("Fields"));
  scroll_->setWidget(fields_);
  scroll_->setWidgetResizable(false);
  for (int32_t n = 1; n <= kIndexFieldSlots; ++n) {
    const size_t i = static_cast<size_t>(n);
    labels_[i] = new QLabel(fields_);
    labels_[i]->setObjectName(QStringLiteral("Label%1").arg(n));
    boxes_[i] = new TFieldBox([this, n] { ComboDropDown(n); }, fields_);
    boxes_[i]->setObjectName(QStringLiteral("ComboBox%1").arg(n));
    boxes_[i]->installEventFilter(this);
    boxes_[i]->lineEdit()->installEventFilter(this);
    // The activated signal comes from a choice by the user, not from setEditText or from filling
    // the list, so loading a record does not run ComboChange.
    connect(boxes_[i], &QComboBox::activated, this, [this, n] { ComboChange(n); });
    checks_[i] = new QCheckBox(fields_);
    checks_[i]->setObjectName(QStringLiteral("CheckBox%1").arg(n));
    checks_[i]->installEventFilter(this);
    connect(checks_[i], &QCheckBox::toggled, this, [this] {
      if (CheckReaction) UpdateFieldStates();
    });
  }
  // The first caption takes part in the event filter so that a right click on it opens the menu.
  labels_[1]->installEventFilter(this);
  check0_ = new QCheckBox(fields_);
  check0_->setObjectName(QStringLiteral("CheckBox0"));
  check0_->setToolTip(QString::fromUtf8("Alle Felder"));
  connect(check0_, &QCheckBox::clicked, this, [this] {
    // Each setChecked would otherwise run UpdateFieldStates through the toggled signal; with the
    // reaction off, the states are worked out once at the end.
    CheckReaction = false;
    for (int32_t n = 1; n <= FieldCount(); ++n)
      checks_[FieldSlot(n)]->setChecked(check0_->isChecked());
    CheckReaction = true;
    UpdateFieldStates();
  });
  memo_ = new QPlainTextEdit(fields_);
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->hide();
  memo_->installEventFilter(this);

  popup_ = new QMenu(this);
  auto item = [this](const QString& text, std::function<void()> run, bool checkable) {
    QAction* action = popup_->addAction(text);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
  };
  item(
      QString::fromUtf8("Aktuelle Tabelle laden..."), [this] { AktuelleTabelleladen1Click(); },
      false);
  item(
      QString::fromUtf8("Optionen..."),
      [this] {
        if (hooks_.ShowOptions) hooks_.ShowOptions();
      },
      false);
  popup_->addSeparator();
  QAction* zoom = item(
      QStringLiteral("Zoom Zeichenkopf"), [this] { ZoomTitleBlock = !ZoomTitleBlock; }, true);
  QAction* ocr = item(
      QStringLiteral("OCR"), [this] { OcrToClipboard = !OcrToClipboard; }, true);
  QAction* keep = item(
      QString::fromUtf8("Eingabefenster stets geöffnet"), [this] { KeepFormOpen = !KeepFormOpen; },
      true);
  QAction* dialog = item(
      QString::fromUtf8("Indexdialog anzeigen"), [this] { ShowIndexDialog = !ShowIndexDialog; },
      true);
  // The check marks are set anew at each opening, since the flags also change outside the menu:
  // Navigate and Ctrl+F11 switch ShowIndexDialog on.
  connect(popup_, &QMenu::aboutToShow, this, [=, this] {
    zoom->setChecked(ZoomTitleBlock);
    ocr->setChecked(OcrToClipboard);
    keep->setChecked(KeepFormOpen);
    dialog->setChecked(ShowIndexDialog);
  });
  SetCaption();
}

// Hidden fields take no space because row counts the shown ones. The third shown field has row 2,
// so its caption stands at y = 36 * 2 + 2 = 74 and its box at 88.
void TDlg_ComboEdit::LayoutFields() {
  // One row per field that is not hidden: caption, box and check box.
  int row = 0;
  const int box_width = kIndexFormWidth - 44;
  for (int32_t n = 1; n <= kIndexFieldSlots; ++n) {
    const size_t i = static_cast<size_t>(n);
    const bool shown = n <= def_.ColumnCount && !def_.Slots[i].Hide;
    labels_[i]->setVisible(shown);
    boxes_[i]->setVisible(shown);
    checks_[i]->setVisible(shown);
    if (!shown) continue;
    // Rows of 32 pixels as the form was drawn for its 8-point font, a
    // little higher for the font here.
    const int y = 36 * row + 2;
    labels_[i]->setGeometry(4, y, box_width, 14);
    boxes_[i]->setGeometry(4, y + 14, box_width, 20);
    checks_[i]->setGeometry(4 + box_width + 4, y + 16, 16, 16);
    ++row;
  }
  // The master check box stands above the first check box.
  const QRect first = checks_[1]->geometry();
  // With field 1 in the first row its check box stands at y = 18, which puts the master check box
  // at y = 2.
  check0_->setGeometry(first.x(), std::max(0, first.y() - 16), 16, 14);
  memo_->setGeometry(4, 0, box_width, 64);
  // The extra 80 pixels leave room for the memo under the last row: that box ends at 36 * row, and
  // the memo of 64 pixels placed below it ends at 36 * row + 64.
  fields_->resize(kIndexFormWidth - 8, 36 * row + 80);
}

// Without a hook for the main window's client area the form takes 256 by 600 pixels at the origin.
// The height never drops below 200, and the scroll area gets what the button row leaves.
void TDlg_ComboEdit::PlaceWindow() {
  QRect area = hooks_.MainClientArea ? hooks_.MainClientArea() : QRect(0, 0, kIndexFormWidth, 600);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  setGeometry(area.left() + frame / 2, area.top(), kIndexFormWidth, std::max(200, area.height()));
  scroll_->setGeometry(0, kIndexFormTopRow + 2, kIndexFormWidth, height() - kIndexFormTopRow - 2);
}

// --- The definition ----------------------------------------------------------

void TDlg_ComboEdit::LoadDefinition() {
  // Replaces the whole definition, so everything tied to the previous one goes first: a pending
  // selection and the consents to write into its reference tables. The confirmed programs stay, as
  // they are remembered by their resolved path.
  const TRasterSettings& s = engine_.RasterSettings;
  SelectPending = false;
  write_consent_ = {};
  if (!ReadIndexDefinition(s.IndexTemplateFile, s.IndexVersion, def_, refs_.data()))
    ReportGridTooLarge(engine_, s.IndexTemplateFile);
  for (int32_t n = 1; n <= kIndexFieldSlots; ++n) {
    const size_t i = static_cast<size_t>(n);
    labels_[i]->setText(Q(def_.Captions[i]));
    boxes_[i]->clear();
    boxes_[i]->setEditText(QString());
    // A slot without a length limit gets 32767, the default of QLineEdit, which also lifts the
    // limit a previous definition set on the same box.
    boxes_[i]->lineEdit()->setMaxLength(def_.Slots[i].MaxLength > 0 ? def_.Slots[i].MaxLength
                                                                    : 32767);
  }
  // The tables are read, never written: they change only by learning.
  for (TIndexRef& ref : refs_)
    if (ref.Id != 0 && !ref.Load()) ReportGridTooLarge(engine_, ref.FileName);
  for (int32_t n = 1; n <= def_.ColumnCount; ++n)
    for (const std::string& item : def_.Items[static_cast<size_t>(n)])
      boxes_[static_cast<size_t>(n)]->addItem(Q(item));
  // Adding the first item to an empty combo box makes it the current one and shows its text, so
  // the boxes are emptied again after their lists are filled.
  for (int32_t n = 1; n <= kIndexFieldSlots; ++n) boxes_[static_cast<size_t>(n)]->setEditText({});
  lomsel_->setVisible(def_.SelectField1 > 0);
  FillComboFromRefTable(1);
  FillComboFromRefTable(2);
  LayoutFields();
  UpdateFieldStates();
}

// Offers the values of a reference table's column in every field bound to that table. Empty cells
// are skipped, and the values are sorted with duplicates dropped regardless of case. Nothing
// happens for a table that is not loaded or not marked FillCombo.
void TDlg_ComboEdit::FillComboFromRefTable(int32_t table) {
  TIndexRef& ref = Ref(table);
  if (!ref.Loaded() || !ref.FillCombo) return;
  for (int32_t n = 1; n <= def_.ColumnCount; ++n) {
    TIndexFieldDef& slot = def_.Slots[static_cast<size_t>(n)];
    // The test for 0 matters because a table that is not in use has Id 0 too, which would match
    // every field without a table.
    if (slot.RefTable == 0 || slot.RefTable != ref.Id) continue;
    std::vector<std::string> values;
    for (int32_t r = 0; r < ref.RowCount(); ++r) {
      std::string cell = ref.Cell(slot.RefColumn, r);
      if (!cell.empty()) values.push_back(std::move(cell));
    }
    SortUniqueNoCase(values);
    QComboBox* box = boxes_[static_cast<size_t>(n)];
    // The text is put back afterwards, since adding to an empty list would show its first entry.
    const QString text = box->currentText();
    for (const std::string& v : values) box->addItem(Q(v));
    box->setEditText(text);
    // A field that lists table values collects no typed history in SaveRecord.
    slot.KeepHistory = false;
  }
}

// Fills the fields that follow from the image itself. It returns without touching a field if no
// editor image is open. Version 1 definitions are recognised by their captions, others by flags in
// their slots.
void TDlg_ComboEdit::FillAutomaticFields() {
  TIndexingImage image;
  if (!hooks_.EditorImage || !hooks_.EditorImage(image)) return;
  const std::string name = ExtractFileName(image.FileName);
  std::string ext = fs::path(image.FileName).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  const bool known_dpi = image.Dpi > 0;
  // Pixels become whole centimetres: 9933 by 7016 pixels at 300 dpi give 84.1 by 59.4 and thus
  // "84x59". Without a resolution the size, the format and the dpi value are "?".
  const std::string size = known_dpi
                               ? std::to_string(std::lround(image.Width * 2.54 / image.Dpi)) + "x" +
                                     std::to_string(std::lround(image.Height * 2.54 / image.Dpi))
                               : "?";
  const std::string format = known_dpi ? DetectDinFormat(image.Width * 25.4 / image.Dpi,
                                                         image.Height * 25.4 / image.Dpi, 5)
                                       : "?";
  const std::string dpi = known_dpi ? std::to_string(image.Dpi) : "?";
  // An image file of three pages gives "1-3"; a single page leaves the field empty.
  const std::string pages = image.ImageCount > 1 ? "1-" + std::to_string(image.ImageCount) : "";
  // Switching KeepHistory off lasts until the definition is loaded again, so values that come from
  // the image never fill a drop-down list.
  auto set = [this](int32_t n, const std::string& value) {
    SetFieldText(n, value);
    def_.Slots[static_cast<size_t>(n)].KeepHistory = false;
  };
  if (engine_.RasterSettings.IndexVersion == 1) {
    for (int32_t n = 1; n <= kIndexFieldSlots; ++n) {
      // The words are looked for anywhere in the lower-cased caption and the first match in this
      // order wins. A field without a caption is emptied, and one that matches nothing keeps its
      // text.
      const std::string caption = LowerText(def_.Captions[static_cast<size_t>(n)]);
      if (caption.empty()) {
        set(n, std::string());
      } else if (caption.find("dateiname") != std::string::npos) {
        set(n, name);
      } else if (caption.find("datenformat") != std::string::npos) {
        set(n, ext);
      } else if (caption.find("planformat") != std::string::npos) {
        set(n, size);
      } else if (caption.find("seiten") != std::string::npos) {
        set(n, pages);
      } else if (caption.find("plantitel") != std::string::npos) {
        // This caption only limits the length; the text stays the user's.
        boxes_[static_cast<size_t>(n)]->lineEdit()->setMaxLength(40);
      }
    }
    return;
  }
  // The flags are tested one after another without else, so if a slot carries several of them the
  // last one tested supplies the text.
  for (int32_t n = 1; n <= kIndexFieldSlots; ++n) {
    const TIndexFieldDef& slot = def_.Slots[static_cast<size_t>(n)];
    if (slot.FileName) set(n, name);
    if (slot.FileNamePdf) {
      // For "scan.tif" this looks for "scan.pdf" beside the image; the field is emptied if there
      // is no such file.
      const std::string pdf = fs::path(image.FileName).replace_extension(".pdf").string();
      set(n, FileExists(pdf) ? ExtractFileName(pdf) : std::string());
    }
    if (slot.FileExt) set(n, ext);
    if (slot.Size) set(n, size);
    if (slot.Format) set(n, format);
    if (slot.Dpi) set(n, dpi);
    if (slot.Pages) set(n, pages);
  }
}

// --- The fields ----------------------------------------------------------------

QLabel* TDlg_ComboEdit::FieldCaption(int32_t field) const {
  return labels_[FieldSlot(field)];
}

QComboBox* TDlg_ComboEdit::FieldBox(int32_t field) const {
  return boxes_[FieldSlot(field)];
}

QCheckBox* TDlg_ComboEdit::FieldCheck(int32_t field) const {
  return checks_[FieldSlot(field)];
}

std::string TDlg_ComboEdit::FieldText(int32_t field) const {
  return S(FieldBox(field)->currentText());
}

void TDlg_ComboEdit::SetFieldText(int32_t field, const std::string& text) {
  FieldBox(field)->setEditText(Q(text));
}

// Derives everything shown about a field from its check box and its Must flag. It also undoes the
// disabling that TimerMemoTimer applies to a memo field's box, so it has to run when the memo
// leaves a field.
void TDlg_ComboEdit::UpdateFieldStates() {
  LastEnabledField = 0;
  for (int32_t n = 1; n <= FieldCount(); ++n) {
    QComboBox* box = boxes_[FieldSlot(n)];
    const bool enabled = checks_[FieldSlot(n)]->isChecked();
    const bool must = def_.Slots[FieldSlot(n)].Must;
    box->setEnabled(enabled);
    const QColor colour = enabled ? (must ? QColor(160, 255, 160) : QColor(Qt::white))
                                  : (must ? QColor(190, 255, 190) : QColor(230, 230, 230));
    QPalette palette = box->palette();
    // The colour is set for the disabled group as well, or the style would paint disabled fields
    // in its own grey and hide which of them are required.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setColor(group, QPalette::Base, colour);
      palette.setColor(group, QPalette::Button, colour);
    }
    box->setPalette(palette);
    box->lineEdit()->setPalette(palette);
    // Ends as the highest checked field, the one where Enter finishes the image; 0 means that no
    // field is checked.
    if (enabled) LastEnabledField = n;
  }
}

// The line edit inside a box usually holds the focus, so both are compared. The memo belongs to no
// field here: while it has the focus the result is -1, and TimerMemoTimer relies on that to leave
// it open.
int32_t TDlg_ComboEdit::FocusedFieldNumber() const {
  const QWidget* focus = QApplication::focusWidget();
  if (!focus) return -1;
  for (int32_t n = 1; n <= FieldCount(); ++n) {
    const QComboBox* box = boxes_[FieldSlot(n)];
    if (focus == box || focus == box->lineEdit()) return n;
  }
  return -1;
}

bool TDlg_ComboEdit::EditMode() const {
  return edit_->isChecked();
}

// The checked state of the button is the mode itself; the colour of its text, green for on and
// dark red for off, merely shows it.
void TDlg_ComboEdit::SetEditMode(bool on) {
  edit_->setChecked(on);
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::ButtonText, on ? QColor(0, 128, 0) : QColor(128, 0, 0));
  edit_->setPalette(palette);
}

// --- Entry aids ------------------------------------------------------------------

void TDlg_ComboEdit::ComboDropDown(int32_t field) {
  // Kept for ComboChange, which appends a chosen entry to this text in a Combo2 field.
  text_before_drop_down_ = FieldText(field);
}

// Turns a choice from the list into the text the field shall hold. Combo1 reduces the entry
// through CutText, Combo2 appends it to the earlier text, and a slot with both appends the reduced
// entry.
void TDlg_ComboEdit::ComboChange(int32_t field) {
  QComboBox* box = FieldBox(field);
  const TIndexFieldDef& slot = def_.Slots[FieldSlot(field)];
  // Text that is not an entry of the list is typed text and stays as it is.
  if (box->currentIndex() < 0 || box->findText(box->currentText(), Qt::MatchExactly) < 0) return;
  if (!slot.Combo1 && !slot.Combo2) return;
  std::string item = S(box->currentText());
  if (slot.Combo1) item = CutText(item, slot.CutOpen, slot.CutClose);
  std::string text = item;
  if (slot.Combo2) {
    // With "A" in the field, ";" as separator and "B" chosen, the result is "A;B"; an empty field
    // gets "B" without a separator.
    text = text_before_drop_down_;
    if (!text.empty()) text += slot.ListSeparator;
    text += item;
  }
  // The text is not written here but 50 ms later by TimerComboTimer, after the box has finished
  // handling the choice.
  pending_text_ = text;
  pending_field_ = static_cast<int32_t>(FieldSlot(field));
  TimerCombo.start();
}

// Stops itself first, so each choice is written once.
void TDlg_ComboEdit::TimerComboTimer() {
  TimerCombo.stop();
  if (pending_field_ > 0) {
    QComboBox* box = FieldBox(pending_field_);
    box->setEditText(Q(pending_text_));
    box->lineEdit()->selectAll();
  }
  pending_field_ = 0;
  // A later choice made without opening the list, such as with the arrow keys, must not be
  // appended to this old text.
  text_before_drop_down_.clear();
}

// Polls the focus five times a second and opens or closes the multi-line editor to match.
// MemoField is the field it serves and is positive only while it is in use.
void TDlg_ComboEdit::TimerMemoTimer() {
  if (!isVisible()) return;
  if (def_.Slots[1].FromFile && hooks_.OverviewText)
    hooks_.OverviewText(std::string(31, ' ') + FieldText(1));
  const int32_t n = FocusedFieldNumber();
  if (n > 0) {
    FocusedField = n;
    if (def_.Slots[FieldSlot(n)].Memo) {
      if (MemoField != n) {
        // Going straight from one memo field to another, this enables the box of the first one
        // again.
        if (MemoField > 0) UpdateFieldStates();
        QComboBox* box = FieldBox(n);
        memo_->setGeometry(box->x(), box->y() + box->height(), box->width(), 64);
        // A field holds one line, so "^" stands for a line break in it: "Haus^Keller" appears as
        // two lines and is joined again when the text is copied back.
        memo_->setPlainText(
            FieldBox(n)->currentText().replace(QLatin1Char('^'), QLatin1Char('\n')));
        memo_->show();
        memo_->raise();
        setTabOrder(box, memo_);
        MemoField = n;
        // The memo takes the focus before the box is disabled, because Qt passes the focus of a
        // disabled widget on along the tab order.
        memo_->setFocus();
        box->setEnabled(false);
      }
    } else if (MemoField > 0) {
      UpdateFieldStates();
      memo_->hide();
      MemoField = -1;
    }
  }
  // The record is built from the boxes, not from the memo, so the text is copied back on each tick
  // while the user types there.
  if (MemoField > 0 && memo_->isVisible() && memo_->hasFocus()) {
    QString text = memo_->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1Char('^'));
    FieldBox(MemoField)->setEditText(text);
  }
}

void TDlg_ComboEdit::TimerRefTimer() {
  // Table 2 is looked up while the user types; table 1 waits for Enter or Ctrl+S in FormKeyDown.
  RefLookup(2, true);
}

// Returns true if the key is used up and must not reach the widget. Enter does several things in
// order: table lookup, date completion, external selection and, on the last enabled field, the
// step to the next image.
bool TDlg_ComboEdit::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                     !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
  // Ctrl+S looks up table 1 and is used up; it writes no record.
  const bool ctrl_s = key == Qt::Key_S && modifiers == Qt::ControlModifier;
  if (enter || ctrl_s) RefLookup(1, false);
  if (key == Qt::Key_F11 && modifiers == Qt::ControlModifier) {
    ShowIndexDialog = true;
    FinishImage();
    return true;
  }
  if (!enter) return ctrl_s;
  const int32_t focused = FocusedFieldNumber();
  // The last known field is kept, so that a date field is still completed when the focus is on
  // something else, such as a button.
  if (focused > 0) FocusedField = focused;
  if (FocusedField > 0 && def_.Slots[FieldSlot(FocusedField)].FieldType == TIndexFieldDef::kDate)
    SetFieldText(FocusedField, CompleteDateText(FieldText(FocusedField)));
  // The first Enter starts the selection program and stops there, since its answer is still to
  // come; the next one reads the answer and carries on below.
  if (SelectPending) {
    ReadSelection();
  } else {
    StartSelection();
    if (SelectPending) return true;
  }
  if (LastEnabledField > 0 && FocusedFieldNumber() == LastEnabledField) {
    // Within the run this goes on to an image that already has its line; at the run's last image
    // it is finished and the run may grow.
    if (Run.Running() && Run.CurrentImage < Run.LastImage) {
      Navigate(2);
    } else {
      FinishImage();
    }
  }
  return true;
}

// Cuts the text of a Combo1 field when Enter is released. The field is the one focused at that
// moment, which may no longer be the one where the key was pressed.
void TDlg_ComboEdit::FormKeyUp(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  const int32_t n = FocusedFieldNumber();
  if (n <= 0) return;
  const TIndexFieldDef& slot = def_.Slots[FieldSlot(n)];
  if (!slot.Combo1) return;
  SetFieldText(n, CutText(FieldText(n), slot.CutOpen, slot.CutClose));
  FieldBox(n)->lineEdit()->selectAll();
}

// --- The external selection --------------------------------------------------------

void TDlg_ComboEdit::StartSelection() {
  // Starts the external program if all three selection fields are defined, the program exists and
  // the focus is in the third field. Every other way out leaves SelectPending false, by which
  // FormKeyDown sees that Enter has to go on.
  SelectPending = false;
  if (def_.SelectField1 <= 0 || def_.SelectField2 <= 0 || def_.SelectField3 <= 0) return;
  if (!FileExists(def_.SelectProgram) || FocusedFieldNumber() != def_.SelectField3) return;
  // The program as it is started: its full path, links resolved.
  const std::string program = DefinitionPathShown(def_.SelectProgram);
  // A shell or an interpreter would run what the field texts say (the
  // check looks at the named file and the one its links lead to).
  if (IsShellOrInterpreter(def_.SelectProgram)) {
    MsgBoxError(engine_, "Die Indexdefinition " +
                             DefinitionPathShown(engine_.RasterSettings.IndexTemplateFile) +
                             " nennt als Auswahlprogramm\n" + program +
                             "\neine Shell oder einen Interpreter; er wird nicht gestartet.");
    return;
  }
  // Any program may stand in a definition: it starts only once the user
  // agreed to this one.
  if (std::find(confirmed_programs_.begin(), confirmed_programs_.end(), program) ==
      confirmed_programs_.end()) {
    if (!ui::AskYesNoCautiously(
            QString::fromUtf8("Die Indexdefinition\r\n%1\r\nmöchte dieses Auswahlprogramm "
                              "starten:\r\n\r\n%2\r\n\r\nSoll es gestartet werden?")
                .arg(Q(DefinitionPathShown(engine_.RasterSettings.IndexTemplateFile)), Q(program))))
      return;
    // Remembered by resolved path for the life of the form, so a link that later leads elsewhere
    // asks again. A refusal is not stored and the question returns at the next attempt.
    confirmed_programs_.push_back(program);
  }
  // The field texts go to the program as they are, each one argument.
  std::string error;
  if (!StartProgram({program, FieldText(def_.SelectField1), FieldText(def_.SelectField2)}, {},
                    &error)) {
    MsgBoxError(engine_, error);
    return;
  }
  SelectPending = true;
}

void TDlg_ComboEdit::ReadSelection() {
  // Cleared before anything can fail, so an answer that cannot be used does not leave the form
  // waiting.
  SelectPending = false;
  if (def_.SelectField1 <= 0 || def_.SelectField2 <= 0 || def_.SelectField3 <= 0) return;
  const std::string separator(1, def_.SelectSeparator);
  std::string answer;
  std::string text;
  if (!def_.SelectResultFile.empty() && ReadWindowsText(def_.SelectResultFile, text)) {
    // The first line of the result file counts, and only if it contains the separator; otherwise
    // the clipboard is taken as the answer.
    answer = text.substr(0, text.find_first_of("\r\n"));
    if (answer.find(separator) == std::string::npos) answer.clear();
  }
  if (answer.empty()) answer = S(QGuiApplication::clipboard()->text());
  const size_t first = answer.find(separator);
  if (first == std::string::npos) {
    MsgBoxInfo(engine_, "Cannot insert \"" + answer + "\"");
    return;
  }
  // With ";" as separator, "12;Keller;A3" fills the three fields with "12", "Keller" and "A3".
  // Further separators stay in the third text. For "12;Keller" only the first field is set,
  // because the second separator is needed to go on.
  SetFieldText(def_.SelectField1, answer.substr(0, first));
  const std::string rest = answer.substr(first + 1);
  const size_t second = rest.find(separator);
  if (second == std::string::npos) return;
  SetFieldText(def_.SelectField2, rest.substr(0, second));
  SetFieldText(def_.SelectField3, rest.substr(second + 1));
}

// --- Reference tables --------------------------------------------------------------

void TDlg_ComboEdit::RefLookup(int32_t table, bool live) {
  // Looks up the focused field's text in a reference table and fills the other fields bound to
  // that table. Any field of the table can be the key. The live form comes from the timer and acts
  // on changes; the other form comes from a key and looks up every time.
  TIndexRef& ref = Ref(table);
  if (ref.Id == 0 || !ref.Loaded()) return;
  const int32_t a = FocusedFieldNumber();
  if (a <= 0) return;
  const TIndexFieldDef& key_slot = def_.Slots[FieldSlot(a)];
  if (key_slot.RefTable != ref.Id) return;
  std::string key = FieldText(a);
  // Entering a field counts as no change, so moving the focus alone does not start a live lookup
  // that would overwrite the other fields.
  if (a != ref.LastKeyField) ref.LastKey = ref.LastTyped = key;
  ref.LastKeyField = a;
  if (live && key == ref.LastKey) return;
  // A key typed further (not shortened) may be completed from the table.
  const bool typed_on =
      !live || (key.size() > ref.LastTyped.size() && key.starts_with(ref.LastTyped));
  const std::string typed = key;
  // LastTyped stays what the user typed, while LastKey below becomes the completed key. After
  // "Kel" is completed to "Keller", the next tick finds "Keller" equal to LastKey and stops;
  // typing on to "Kell" is longer than "Kel" and completes again, whereas deleting back to "Ke"
  // does not.
  ref.LastKey = ref.LastTyped = key;
  bool completed_any = false;
  std::string last_result;
  for (int32_t i = 1; i <= FieldCount(); ++i) {
    if (i == a) continue;
    const TIndexFieldDef& slot = def_.Slots[FieldSlot(i)];
    if (slot.RefTable == ref.Id) {
      if (key.empty()) {
        SetFieldText(i, std::string());
      } else {
        std::string written = key;
        last_result = ref.Lookup(written, slot.RefColumn, key_slot.RefColumn);
        bool completed = false;
        if (last_result.empty() && typed_on) {
          // The first key that begins with what was typed; the rest of it
          // stays selected, so that typing on replaces it.
          written = key;
          last_result = ref.LookupPrefix(written, slot.RefColumn, key_slot.RefColumn);
          completed = !last_result.empty();
        }
        if (!last_result.empty()) {
          SetFieldText(a, written);
          // Once a key was completed, a later exact match for another field must not select the
          // whole text, since the rest added by the completion is to stay selected.
          completed_any = completed_any || completed;
          if (!completed_any) FieldBox(a)->lineEdit()->selectAll();
          // The remaining fields are looked up with the full key, so all of them come from the
          // same key rather than from the typed beginning.
          key = written;
          ref.LastKey = key;
          SetFieldText(i, slot.CutOpen != 0 ? CutText(last_result, slot.CutOpen, slot.CutClose)
                                            : last_result);
        } else if (!live || ref.ClearOnMiss) {
          SetFieldText(i, std::string());
        }
      }
    }
    // Uses the result of the latest lookup before this field, so the order of the fields matters:
    // a group list placed before the looked-up field gets an empty name.
    if (live && slot.RefGroupList) SetFieldText(i, ref.GroupList(last_result, slot.ListSeparator));
  }
  if (completed_any) {
    // Lengths are taken from the QString, as the line edit counts its characters and not the bytes
    // of a std::string. For "Kel" completed to "Keller" the selection starts at 3 and covers 3
    // characters, "ler".
    const int start = static_cast<int>(Q(typed).size());
    FieldBox(a)->lineEdit()->setSelection(start, static_cast<int>(Q(FieldText(a)).size()) - start);
  }
}

// Adds the current field texts as a row to a reference table. It is called for both tables once a
// record is written, and does nothing for a table that is absent, not loaded or read-only.
void TDlg_ComboEdit::LearnRecord(int32_t table) {
  TIndexRef& ref = Ref(table);
  if (ref.Id == 0 || !ref.Loaded() || ref.ReadOnly) return;
  // 0 means not asked yet, 1 allowed and -1 refused. The answer holds for this table until
  // LoadDefinition resets it, so the question comes at most once per definition.
  int& consent = write_consent_[table == 2 ? 1 : 0];
  if (consent == 0) {
    // The definition may name a table anywhere: one outside its folder is
    // read, and changed only when the user allows it. The question names
    // the file where it really lies.
    const bool inside = LiesInDefinitionFolder(def_, ref.FileName);
    consent =
        inside || ui::AskYesNoCautiously(
                      QString::fromUtf8("Die Referenztabelle\r\n%1\r\nliegt außerhalb des "
                                        "Ordners der Indexdefinition\r\n%2\r\nSollen neue "
                                        "Einträge dort gespeichert werden?")
                          .arg(Q(DefinitionPathShown(ref.FileName)),
                               Q(DefinitionPathShown(engine_.RasterSettings.IndexTemplateFile))))
            ? 1
            : -1;
  }
  if (consent < 0) return;
  // At least one column is assumed, so that the row is never empty and columns - 1 below is a
  // valid index.
  const int32_t columns = std::max(1, ref.ColCount());
  std::vector<std::string> row(static_cast<size_t>(columns));
  for (int32_t n = 1; n <= FieldCount(); ++n) {
    const TIndexFieldDef& slot = def_.Slots[FieldSlot(n)];
    if (slot.RefTable != ref.Id) continue;
    // RefColumn counts from 0, and one beyond the table goes into its last column: with three
    // columns, 5 becomes 2. If two fields share a column, the higher field number wins.
    row[static_cast<size_t>(std::min(slot.RefColumn, columns - 1))] = FieldText(n);
  }
  if (ref.LearnRow(row) == TIndexRef::kNotWritten)
    MsgBoxError(engine_, ref.FileName + "\n" + "Fehler beim Speichern");
}

// --- The run -------------------------------------------------------------------

bool TDlg_ComboEdit::ConfirmReplace(const std::string& file) {
  return ui::AskYesNoCautiously(QString::fromUtf8("Die Indexdatei\r\n%1\r\nbesteht bereits. "
                                                  "Soll sie ersetzt werden?")
                                    .arg(Q(file)));
}

// Empty and hidden fields are included, so that field n always lands in cell n - 1 and LoadRecord
// can put the cells back by position.
std::string TDlg_ComboEdit::CurrentRecord() const {
  std::vector<std::string> values;
  for (int32_t n = 1; n <= FieldCount(); ++n) values.push_back(FieldText(n));
  return IndexRecordLine(values);
}

// With only_disabled the checked fields keep their texts, which then serve as the starting values
// for the next image.
void TDlg_ComboEdit::ClearBoxes(bool only_disabled) {
  for (int32_t n = 1; n <= kIndexFieldSlots; ++n) {
    if (only_disabled && checks_[FieldSlot(n)]->isChecked()) continue;
    boxes_[FieldSlot(n)]->setEditText(QString());
  }
}

// Starts a new run at the first image of a folder and returns whether it is running. Any run in
// progress is ended first.
bool TDlg_ComboEdit::StartOnFolder(const std::string& folder) {
  TIndexRun probe;
  const std::string marker = (fs::path(folder) / ".").string();
  // The result is ignored because "." names no image; the call is made for the image list, which
  // is tested next.
  probe.ListFolder(marker);
  if (probe.ImageList.empty()) {
    MsgBoxWarning(engine_, "Der Ordner " + folder + " enthält keine Rasterbilder.");
    return false;
  }
  if (isVisible()) CloseForm();
  if (hooks_.CloseEditor) hooks_.CloseEditor();
  Run.LastImage = -1;
  resume_pending_ = false;
  if (!hooks_.OpenImage || hooks_.OpenImage(probe.ImageList.front()) <= 0) return false;
  if (hooks_.IndexingCommand) hooks_.IndexingCommand();
  // Showing the form runs showEvent, FormShow and StartRun, which creates the index file, so
  // Running below tells whether that worked.
  show();
  raise();
  activateWindow();
  return Run.Running();
}

// Prepares the run of an existing index file without opening an image; raster names the one to
// open. If the result is false but is_index_file is true, the name was that of an index file but
// its contents, the definition or the folder did not fit.
bool TDlg_ComboEdit::LoadIndexFile(const std::string& file, std::string& raster,
                                   bool& is_index_file) {
  std::string first, last;
  is_index_file = ParseIndexFileName(file, first, last);
  if (!is_index_file || !IndexFileFitsDefinition(file, def_)) return false;
  // The run is built in a local object and moved into Run at the end, so a file that fails a test
  // leaves the current run unchanged.
  TIndexRun run;
  if (!run.ListFolder(last)) return false;
  const int32_t first_position = run.PositionOf(first);
  // The first image must be in the list and must not come after the last one, or the range of the
  // run would be empty.
  if (first_position < 0 || first_position > run.LastImage) return false;
  run.FirstImage = first_position;
  // Taken from the lower-cased keys, as index file names are: a first image "A.TIF" gives
  // "a.tif-".
  run.FirstPart = ExtractFileName(run.ImageKeys[static_cast<size_t>(first_position)]) + "-";
  run.IndexFileName = file;
  // Keeps EndRun from dropping the loaded run if the form closes before StartRun takes it over.
  run.MovingOn = true;
  run.ConfirmReplace = Run.ConfirmReplace;
  Run = std::move(run);
  engine_.RasterSettings.IndexTargetFolder =
      FolderWithSlash(fs::path(file).parent_path().string()).substr(0, 255);
  // Tells StartRun to load the last image's line instead of adding a new one for it.
  resume_pending_ = true;
  raster = last;
  SetCaption();
  return true;
}

// Takes one of three ways: it resumes a loaded index file, creates the file for a first image, or
// adds a line for the next image. Without an editor image none of them is taken, but the caption,
// focus and field states are still brought up to date.
void TDlg_ComboEdit::StartRun() {
  TIndexingImage image;
  if (resume_pending_ && Run.Running() && hooks_.EditorImage && hooks_.EditorImage(image)) {
    // The run of a loaded index file goes on at its last image.
    resume_pending_ = false;
    if (hooks_.SetIndexingMode) hooks_.SetIndexingMode(true);
    LoadRecord();
    // Marked after LoadRecord, which treats a first visit differently. Any text that is not empty
    // means visited.
    Run.VisitedList[static_cast<size_t>(Run.CurrentImage)] = "v";
  } else if (hooks_.EditorImage && hooks_.EditorImage(image)) {
    resume_pending_ = false;
    if (hooks_.SetIndexingMode) hooks_.SetIndexingMode(true);
    // For the first image all fields are emptied; in a run that goes on, the checked ones carry
    // their text over.
    ClearBoxes(Run.Running());
    FillAutomaticFields();
    if (!Run.Running()) {
      CreateIndexFile(image.FileName);
    } else {
      ExtendIndexFile();
    }
  }
  SetCaption();
  FocusFirstField();
  // The move to this image is done; from here on, closing the window ends the run.
  Run.MovingOn = false;
  CheckReaction = true;
  UpdateFieldStates();
}

void TDlg_ComboEdit::CreateIndexFile(const std::string& image) {
  if (!Run.ListFolder(image)) {
    MsgBoxWarning(engine_, "Das Bild " + image + " kann nicht indiziert werden.");
    return;
  }
  WriteNewIndexFile(true);
}

// Creates the index file in the image's folder or, with false, in the target folder chosen before.
// On failure it asks for another folder, which calls this method again, so the two alternate until
// a write succeeds or the user cancels.
void TDlg_ComboEdit::WriteNewIndexFile(bool image_folder) {
  TRasterSettings& s = engine_.RasterSettings;
  const std::string previous_target = s.IndexTargetFolder;
  if (image_folder)
    s.IndexTargetFolder =
        FolderWithSlash(fs::path(Run.ImageAt(Run.FirstImage)).parent_path().string())
            .substr(0, 255);
  if (Run.WriteNewIndexFile(s.IndexTargetFolder, CurrentRecord())) return;
  const std::string failed =
      FolderWithSlash(s.IndexTargetFolder) + Run.FirstPart + Run.LastName + ".txt";
  ShowRasterError(engine_, failed, kRasterWriteProtected);
  // Goes back to a folder that is known: that of the existing index file or, if there is none yet,
  // the target set before this attempt. The folder dialog opens there.
  s.IndexTargetFolder =
      Run.IndexFileName.empty()
          ? previous_target
          : FolderWithSlash(fs::path(Run.IndexFileName).parent_path().string()).substr(0, 255);
  Zielordnerndern1Click();
  // Without an index file there is no run.
  if (Run.IndexFileName.empty() || !FileExists(Run.IndexFileName)) Run.LastImage = -1;
}

void TDlg_ComboEdit::Zielordnerndern1Click() {
  TRasterSettings& s = engine_.RasterSettings;
  const std::string folder = PickFolder(this, s.IndexTargetFolder,
                                        std::string("Zielordner") + ":  " + s.IndexTargetFolder);
  if (folder.empty()) return;
  s.IndexTargetFolder = FolderWithSlash(folder).substr(0, 255);
  // False keeps the folder just picked; true would set it back to that of the image.
  if (Run.Running()) WriteNewIndexFile(false);
}

// Adds the line of the run's newest image. The reference tables learn only after the line is
// written, so a failed write teaches them nothing.
void TDlg_ComboEdit::ExtendIndexFile() {
  SetEditMode(false);
  if (!Run.ExtendIndexFile(engine_.RasterSettings.IndexTargetFolder, CurrentRecord())) {
    MsgBoxError(engine_, Run.IndexFileName + "\n" + "Fehler beim Speichern");
    return;
  }
  LearnRecord(1);
  LearnRecord(2);
}

void TDlg_ComboEdit::SaveRecord() {
  if (!Run.Running()) return;
  const TIndexRun::TSaveResult result = Run.SaveRecord(CurrentRecord(), [this] {
    LearnRecord(1);
    LearnRecord(2);
  });
  if (result == TIndexRun::kFailed)
    MsgBoxError(engine_, Run.IndexFileName + "\n" + "Fehler beim Speichern");
  // A missing line in the index file ends here without a message and without adding to the
  // history.
  if (result != TIndexRun::kSaved) return;
  // The typed values of the fields without values of their own become
  // their drop-down history (newest first, at most ten).
  for (int32_t n = 1; n <= FieldCount(); ++n) {
    if (!def_.Slots[FieldSlot(n)].KeepHistory) continue;
    QComboBox* box = boxes_[FieldSlot(n)];
    const QString text = box->currentText();
    // A text already in the list keeps its place and is not moved to the top.
    if (text.isEmpty() || box->findText(text, Qt::MatchExactly) >= 0) continue;
    if (box->count() > 0) {
      box->insertItem(0, text);
    } else {
      box->addItem(text);
    }
    while (box->count() > 10) box->removeItem(box->count() - 1);
    // Inserting and removing entries can change the current one, so the typed text is written
    // back.
    box->setEditText(text);
  }
}

// Fills the fields from the current image's line. If the file cannot be read the fields stay as
// they are; if the line is not found they are all emptied.
void TDlg_ComboEdit::LoadRecord() {
  std::vector<std::string> values;
  switch (Run.LoadRecord(FieldCount(), values)) {
    case TIndexRun::kUnreadable:
      MsgBoxError(engine_, "I/O Fehler");
      return;
    case TIndexRun::kNotFound:
      ClearBoxes(false);
      MsgBoxWarning(engine_, "Kann Rasterbild nicht in der Indexdatei finden");
      return;
    case TIndexRun::kLoaded:
      break;
  }
  // Read before the callers set the mark, so LoadRecord still sees a first visit. The bounds are
  // tested because the position can be -1 or the list shorter.
  const bool visited = Run.CurrentImage >= 0 &&
                       Run.CurrentImage < static_cast<int32_t>(Run.VisitedList.size()) &&
                       !Run.VisitedList[static_cast<size_t>(Run.CurrentImage)].empty();
  for (size_t i = 0; i < values.size() && i < kIndexFieldSlots; ++i) {
    const int32_t n = static_cast<int32_t>(i) + 1;
    // In edit mode an empty cell on a first visit does not erase a checked field: the text of the
    // previous image stays as a proposal, and a slot with Incr raises its trailing number.
    if (EditMode() && values[i].empty() && !visited && checks_[FieldSlot(n)]->isChecked()) {
      if (def_.Slots[FieldSlot(n)].Incr) SetFieldText(n, IncrementTrailingNumber(FieldText(n)));
      continue;
    }
    SetFieldText(n, values[i]);
  }
}

// The count in brackets is that of the run so far, not of the folder: with FirstImage 3,
// CurrentImage 5 and LastImage 7 the title reads "Indexing - 3 [5]".
void TDlg_ComboEdit::SetCaption() {
  if (!Run.Running()) {
    setWindowTitle(QStringLiteral("Indexing"));
    return;
  }
  setWindowTitle(QStringLiteral("Indexing - %1 [%2]")
                     .arg(Run.CurrentImage - Run.FirstImage + 1)
                     .arg(Run.LastImage - Run.FirstImage + 1));
}

void TDlg_ComboEdit::FocusFirstField() {
  for (int32_t n = 1; n <= FieldCount(); ++n) {
    QComboBox* box = boxes_[FieldSlot(n)];
    // isHidden tells whether the field itself was hidden; isVisible would also be false while the
    // window is not on screen yet.
    if (box->isEnabled() && !box->isHidden()) {
      box->setFocus();
      return;
    }
  }
}

// Moves within the images that already have a line: 0 goes to the first, 1 back, 2 forward and any
// other value to the last.
void TDlg_ComboEdit::Navigate(int32_t kind) {
  if (!Run.Running()) return;
  int32_t target = Run.CurrentImage;
  switch (kind) {
    case 0:
      target = Run.FirstImage;
      break;
    case 1:
      target = std::max(Run.FirstImage, Run.CurrentImage - 1);
      break;
    case 2:
      target = Run.CurrentImage + 1;
      // Past the end of the run there is no line to load, so the image is finished, with the
      // dialog forced on to let the user decide.
      if (target > Run.LastImage) {
        ShowIndexDialog = true;
        FinishImage();
        return;
      }
      break;
    default:
      target = Run.LastImage;
      break;
  }
  if (target == Run.CurrentImage) return;
  // No input is taken while the images change, or a key press could save the old texts under the
  // new position.
  setEnabled(false);
  // Has to come before CurrentImage changes, since the line to replace is found by it.
  SaveRecord();
  Run.CurrentImage = target;
  if (hooks_.CloseEditor) hooks_.CloseEditor();
  if (hooks_.OpenImage) hooks_.OpenImage(Run.ImageAt(target));
  TIndexingImage image;
  if (hooks_.EditorImage && hooks_.EditorImage(image)) {
    if (hooks_.IndexingCommand) hooks_.IndexingCommand();
    if (hooks_.SetIndexingMode) hooks_.SetIndexingMode(true);
  }
  LoadRecord();
  Run.VisitedList[static_cast<size_t>(target)] = "v";
  // Enabled again before FocusFirstField, which skips every box while the window is disabled
  // because isEnabled takes the parents into account.
  setEnabled(true);
  SetCaption();
  FocusFirstField();
}

// Ends work on the current image. Without the dialog it goes straight to the next one; with it, OK
// goes on, Yes closes the run, and any other answer leaves the form as it is.
void TDlg_ComboEdit::FinishImage() {
  // Without a run there is no image to finish.
  if (!Run.Running()) return;
  if (!ShowIndexDialog) {
    NextImage();
    return;
  }
  const int answer = index_dialog_->DoModal();
  if (answer == ui::IDOK) {
    NextImage();
  } else if (answer == ui::IDYES) {
    // Must be set before CloseForm: otherwise EndRun sets LastImage to -1, and SaveRecord and
    // MoveFiles would find no run.
    Run.MovingOn = true;
    CloseForm();
    SaveRecord();
    if (hooks_.CloseEditor) hooks_.CloseEditor();
    if (hooks_.CloseDocumentWindow) hooks_.CloseDocumentWindow();
    if (engine_.RasterSettings.IndexMoveFiles && Run.Running()) MoveFiles();
    // The run is ended by hand here, since MovingOn kept CloseForm from doing it.
    Run.LastImage = -1;
    SetCaption();
  }
}

// Saves the line and opens the image after the run's last one, which lengthens the run by one.
// StartRun then adds the new line: directly if the form stays open, or when the form is shown
// again.
void TDlg_ComboEdit::NextImage() {
  Run.MovingOn = true;
  if (KeepFormOpen) {
    if (hooks_.SetIndexingMode) hooks_.SetIndexingMode(false);
  } else {
    CloseForm();
  }
  SaveRecord();
  if (Run.Running()) {
    if (hooks_.CloseEditor) hooks_.CloseEditor();
    // With 10 images the last position is 9, so the run ends when LastImage is 9.
    if (Run.LastImage + 1 < static_cast<int32_t>(Run.ImageList.size())) {
      ++Run.LastImage;
      Run.CurrentImage = Run.LastImage;
      if (hooks_.OpenImage) hooks_.OpenImage(Run.ImageAt(Run.LastImage));
    } else {
      MsgBoxInfo(engine_, "Indexing beendet");
      Run.LastImage = -1;
      SetCaption();
      return;
    }
  }
  // An open form gets no new show event, so the start of the next image is called here.
  if (KeepFormOpen) {
    TIndexingImage image;
    if (hooks_.EditorImage && hooks_.EditorImage(image)) {
      if (hooks_.IndexingCommand) hooks_.IndexingCommand();
      if (hooks_.SetIndexingMode) hooks_.SetIndexingMode(true);
    }
    StartRun();
  }
}

void TDlg_ComboEdit::MoveFiles() {
  std::string folder = engine_.RasterSettings.IndexMoveFolder;
  int32_t state_column = -1;
  for (int32_t n = 1; n <= FieldCount(); ++n) {
    if (def_.Slots[FieldSlot(n)].State) {
      // Columns of the index file count from 0, fields from 1. The first field marked State is
      // used, and -1 means that no state is written.
      state_column = n - 1;
      break;
    }
  }
  const int32_t errors = Run.MoveFiles(FolderWithSlash(folder), state_column);
  if (errors == 0) {
    MsgBoxInfo(engine_, "Move Files: OK");
  } else {
    MsgBoxError(engine_, "Move Errors: " + std::to_string(errors));
  }
}

void TDlg_ComboEdit::QuellListeladen1Click() {
  TRasterSettings& s = engine_.RasterSettings;
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Formatvorlage");
  request.filter = QStringLiteral("TXT|*.txt");
  request.defaultExtension = QStringLiteral("txt");
  request.initialPath = Q(s.IndexTemplateFile);
  request.parent = this;
  const std::optional<QString> file = ui::GetOpenFileName(request);
  if (!file) return;
  s.IndexTemplateFile = S(*file).substr(0, 255);
  LoadDefinition();
  // LoadDefinition empties all boxes, so the values that come from the open image are entered
  // again.
  FillAutomaticFields();
}

void TDlg_ComboEdit::AktuelleTabelleladen1Click() {
  // A table still open is closed first, so that the file and the captions are replaced while it is
  // not shown.
  if (index_table_->isVisible()) index_table_->close();
  if (Run.IndexFileName.empty()) return;
  std::vector<std::string> captions;
  for (int32_t n = 1; n <= FieldCount(); ++n) captions.push_back(def_.Captions[FieldSlot(n)]);
  index_table_->ShowFile(Run.IndexFileName, captions);
  index_table_->show();
}

// --- The window ----------------------------------------------------------------

void TDlg_ComboEdit::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events also arrive when a minimised window is restored; shown_ keeps those from starting
  // the run a second time.
  if (shown_) return;
  shown_ = true;
  PlaceWindow();
  FormShow();
}

void TDlg_ComboEdit::FormShow() {
  StartRun();
  // Filling other fields while typing needs a table with more than a key column, so the lookup
  // timer stays off without one.
  if (Ref(1).ColCount() > 1 || Ref(2).ColCount() > 1) TimerRef.start();
  TimerCombo.stop();
  TimerMemo.start();
}

void TDlg_ComboEdit::CloseForm() {
  if (isVisible()) hide();
  // hide sends no close event, so the closing work is called here; shown_ ensures that it runs
  // once per showing, whichever way the form closes.
  if (shown_) FormClose();
}

void TDlg_ComboEdit::FormClose() {
  shown_ = false;
  EndRun();
  TimerMemo.stop();
  TimerCombo.stop();
  TimerRef.stop();
}

void TDlg_ComboEdit::EndRun() {
  // Closing the window by itself ends the run. NextImage and FinishImage set MovingOn beforehand
  // to keep it.
  if (!Run.MovingOn) Run.LastImage = -1;
  if (hooks_.SetIndexingMode) hooks_.SetIndexingMode(false);
}

void TDlg_ComboEdit::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (shown_) FormClose();
}

void TDlg_ComboEdit::contextMenuEvent(QContextMenuEvent* event) {
  popup_->popup(event->globalPos());
}

// Sees the events of the watched widgets before they do; returning true withholds the event from
// them.
bool TDlg_ComboEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == labels_[1] && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    popup_->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The multi-line editor keeps its line breaks.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // False lets the memo handle Enter itself, which also keeps Enter there from finishing the
    // image.
    if (watched == memo_ && enter) return false;
    if (FormKeyDown(key->key(), key->modifiers())) return true;
  } else if (event->type() == QEvent::KeyRelease) {
    FormKeyUp(static_cast<QKeyEvent*>(event)->key());
  }
  return QWidget::eventFilter(watched, event);
}
