/*
 * Shows what the points clicked in an editor measure, and ends the editor's point input when the
 * window closes. Bind starts that input; afterwards UpdateResults reads the points from the
 * editor, lets MeasureTexts format them and fills the fields, the clipboard and ZoomFrame. The
 * window keeps no points of its own, so its buttons change PointIndex in the editor and then call
 * UpdateResults. ShowMeasureWindow makes the one window on first use and binds it anew on later
 * calls.
 */
#include "rasterctl/vector_dialogs/measure_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <memory>

#include "platform/ui/qt_text.h"
#include "platform/ui/resource_script.h"
#include "rasterctl/vector/georeference.h"

namespace {

constexpr unsigned kMeasureCaptionId = 28432;

}  // namespace

TH_Messen::TH_Messen(QWidget* parent) : ui::CDialog(IDD, parent) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(false);
  CheckDlgButton(IDC_RASTERFANG, 1);
  if (auto* spin = GetDlgItemAs<ui::CSpinButtons>(IDC_UPDOWN))
    QObject::connect(spin, &ui::CSpinButtons::stepped, this,
                     [this](int delta) { SetDecimals(Decimals() + delta); });
  if (auto* table = GetDlgItemAs<QPushButton>(IDC_TABLE))
    table->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  // Push buttons in a QDialog are auto-default, so Enter in the decimals field would otherwise
  // press one of them.
  for (QWidget* w : Controls())
    if (auto* button = qobject_cast<QPushButton*>(w)) button->setAutoDefault(false);
  MapCommand(IDC_BACK, [this] { ButtonBackClick(); });
  MapCommand(IDC_NEU, [this] { ButtonNeuClick(); });
  MapCommand(IDC_TABLE, [this] {
    if (m_pEditor) m_pEditor->OpenTableEditor();
  });
  // Hooked to the finished signal, so that Escape and the close button both end the point input.
  QObject::connect(this, &QDialog::finished, this, [this] { FormClose(); });
}

TH_Messen::~TH_Messen() = default;

bool TH_Messen::OnInitDialog() {
  return true;
}

void TH_Messen::OnCancel() {
  EndDialog(ui::IDCANCEL);
}

int32_t TH_Messen::Decimals() const {
  bool ok = false;
  const int value = GetDlgItemText(IDC_DECIMALS).trimmed().toInt(&ok);
  // Text that is no number counts as 2 and numbers are cut to 0..8: "12" gives 8, and an empty
  // field stepped up once gives 3.
  return ok ? std::clamp(value, 0, 8) : 2;
}

void TH_Messen::SetDecimals(int32_t decimals) {
  SetDlgItemText(IDC_DECIMALS, QString::number(std::clamp(decimals, 0, 8)));
  UpdateResults();
}

bool TH_Messen::SnapToRaster() const {
  return IsDlgButtonChecked(IDC_RASTERFANG) != 0;
}

void TH_Messen::Bind(IDialogEditor* editor) {
  if (m_pEditor && m_pEditor != editor) m_pEditor->ResetPointInput();
  m_pEditor = editor;
  if (m_pEditor) m_pEditor->StartPointInput(kMeasureInputKind, kMeasurePointLimit);
  SetDlgItemText(IDC_LABEL_L, QStringLiteral("Länge:"));
  SetDlgItemText(IDC_LABEL_F, QStringLiteral("Fläche:"));
  UpdateResults();
}

void TH_Messen::UpdateResults() {
  if (!m_pEditor) return;
  const std::optional<QString> caption = ui::FindResourceString(kMeasureCaptionId);
  const TMeasureTexts t =
      MeasureTexts(m_pEditor->PointInput(), m_pEditor->GeoRef(), Decimals(), WallMode,
                   caption ? caption->toStdString() : std::string("Messen"));
  setWindowTitle(Q(t.Caption));
  SetDlgItemText(IDC_HILFE, Q(t.Prompt));
  SetDlgItemText(IDC_E_L0, Q(t.LengthText));
  SetDlgItemText(IDC_LABEL_W, Q(t.MiddleLabel));
  SetDlgItemText(IDC_E_W0, Q(t.MiddleText));
  SetDlgItemText(IDC_E_F0, Q(t.AreaText));
  // The clipboard is filled before TellTableEditor, which announces the value waiting there.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Q(t.Result));
  m_pEditor->TellTableEditor();
  ZoomFrame = t.ZoomFrame;
}

void TH_Messen::ButtonBackClick() {
  if (!m_pEditor) return;
  TPointInput& input = m_pEditor->PointInput();
  // Lowering the index is enough: the entry stays in the array, but measuring stops at PointIndex.
  // Going from three points to two turns the perimeter back into the angle.
  if (input.PointIndex > 0) --input.PointIndex;
  m_pEditor->UpdatePointInputPanel();
  m_pEditor->RedrawView();
  UpdateResults();
}

void TH_Messen::ButtonNeuClick() {
  if (!m_pEditor) return;
  m_pEditor->PointInput().PointIndex = 0;
  m_pEditor->UpdatePointInputPanel();
  UpdateResults();
}

void TH_Messen::FormShow() {
  if (m_pEditor && m_pEditor->TableEditorOpen()) m_pEditor->SetEditShortcuts(false);
}

void TH_Messen::showEvent(QShowEvent* event) {
  ui::CDialog::showEvent(event);
  FormShow();
}

void TH_Messen::FormClose() {
  if (m_pEditor) {
    // PointIndex has to be read before ResetPointInput sets it to 0. The frame is copied, so an
    // UpdateResults during the editor's calls cannot change the rectangle that is handed on.
    if (WallMode && m_pEditor->PointInput().PointIndex == 2) {
      hide();
      const TRect frame = ZoomFrame;
      m_pEditor->ResetPointInput();
      m_pEditor->VectorizeWalls(frame);
    } else {
      m_pEditor->ResetPointInput();
    }
  }
  WallMode = false;
}

void TH_Messen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Y && (event->modifiers() & Qt::ControlModifier)) {
    if (m_pEditor) m_pEditor->OpenTableEditor();
    return;
  }
  ui::CDialog::keyPressEvent(event);
}

// --- The editor's entries --------------------------------------------------------

namespace {

std::unique_ptr<TH_Messen>& MeasureWindowSlot() {
  // Kept for the life of the process: never destroyed after the application.
  static std::unique_ptr<TH_Messen>& window = *new std::unique_ptr<TH_Messen>;
  return window;
}

}  // namespace

TH_Messen* MeasureWindow() {
  return MeasureWindowSlot().get();
}

void DestroyMeasureWindow() {
  MeasureWindowSlot().reset();
}

TH_Messen* ShowMeasureWindow(IDialogEditor* editor, QWidget* parent) {
  std::unique_ptr<TH_Messen>& window = MeasureWindowSlot();
  if (!window) window = std::make_unique<TH_Messen>(parent);
  // Binding comes before showing because showEvent asks the bound editor whether its table editor
  // is open. The parent counts only when the window is made.
  window->Bind(editor);
  window->ShowModeless();
  if (editor) editor->FocusMainWindow();
  return window.get();
}
