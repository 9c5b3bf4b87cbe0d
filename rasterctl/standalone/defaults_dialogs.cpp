/*
 * Carries settings between the engine and the defaults dialog, lets a running operation be
 * cancelled, and shows program information. The defaults dialog fills its controls from the
 * engine's raster settings on each show and writes them back when OK passes its checks, so Cancel
 * discards what was typed. The abort window does not stop anything itself: it keeps a flag that
 * the running operation has to ask for. The memory helpers come first in use, since the limit they
 * compute bounds both the stored setting and the input field.
 */
#include "rasterctl/standalone/defaults_dialogs.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/temp_files.h"
#include "rasterctl/standalone/dialog_checks.h"
#include "rasterctl/standalone/help_topics.h"
#include "version.h"

namespace {

// The long form of a path (links and "." / ".." resolved) where it exists.
std::string LongForm(const std::string& path) {
  // With a null buffer realpath allocates the result, which is freed below. It returns null for a
  // path that does not exist, and then LongPathName gives the text.
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return LongPathName(path);
  std::string result(resolved);
  free(resolved);
  // realpath drops a trailing "/", so it is put back when the input had one: "/tmp/" stays
  // "/tmp/". The root already ends with one and is not doubled.
  if (!path.empty() && path.back() == '/' && (result.empty() || result.back() != '/'))
    result += '/';
  return result;
}

}  // namespace

// sysconf gives -1 for a value it cannot tell, which becomes 0 here. The factors are widened
// before the multiplication so that the byte count does not overflow a 32-bit long: 524288 pages
// of 4096 bytes give 2048.
uint64_t PhysicalMemoryMB() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) / (1024 * 1024);
}

int32_t MemoryLimitMaximum(uint64_t physical_mb) {
  // The field holds a 32-bit count of megabytes.
  int64_t mb = static_cast<int64_t>(std::min<uint64_t>(physical_mb, 0x7FFFFFFE));
  // The lower bound is applied before the rounding: 0 and 63 give 64, 1023 gives 1024. The cap
  // above is even, so adding one cannot leave the 32-bit range.
  mb = std::max<int64_t>(mb, 64);
  if (mb % 2 != 0) ++mb;
  return static_cast<int32_t>(mb);
}

// With a maximum of 2048 a stored 4096 becomes 2048 and -1 becomes 1024, while 0 is kept as it is.
void ApplyMemoryLimit(TRasterSettings& s, int32_t maximum) {
  if (s.MaxColorMB > maximum) s.MaxColorMB = maximum;
  if (s.MaxColorMB < 0) s.MaxColorMB = maximum / 2;
}

// --- TDlg_Vorgaben -----------------------------------------------------------------

TDlg_Vorgaben::TDlg_Vorgaben(TRasterEngine& engine, TDefaultsDialogHooks hooks, QWidget* parent,
                             uint64_t physical_mb)
    : ui::CDialog(IDD, parent), engine_(engine), hooks_(std::move(hooks)) {
  AddHelpKey(this, engine_, 1070);
  // The maximum must be known before the next two steps, which use it for the stored limit and for
  // the range of the field. The limit is changed in the engine's settings right here, so a later
  // Cancel does not undo it.
  memory_max_ = MemoryLimitMaximum(physical_mb ? physical_mb : PhysicalMemoryMB());
  ApplyMemoryLimit(engine_.RasterSettings, memory_max_);
  // The last two numbers are the range of each field. OnOK checks the same ranges again, so both
  // places must be changed together.
  BindSpinButtons(*this, IDC_MEMORY, IDC_MEMORY_SPIN, 10, 0, memory_max_);
  BindSpinButtons(*this, IDC_LZW, IDC_LZW_SPIN, 2, 1, 32);
  BindSpinButtons(*this, IDC_DXF, IDC_DXF_SPIN, 2, 0, 13);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, 100);
  slider->setTickInterval(5);
  slider->setSingleStep(1);
  slider->setPageStep(5);
  slider->setTickPosition(QSlider::TicksBelow);
  // The slider takes the place of the template's control. The methods below test track_ and also
  // work without it.
  track_ = SubclassDlgItem(IDC_JPEG, slider);
  if (track_)
    QObject::connect(track_, &QSlider::valueChanged, this, [this] { TrackBarJPEGChange(); });
  MapCommand(IDC_VECTORIZE, [this] {
    // Calling an empty std::function throws, so the hook is tested on each click.
    if (hooks_.ShowVectorizeOptions) hooks_.ShowVectorizeOptions();
  });
  MapCommand(IDC_FILTER, [this] {
    if (hooks_.ShowFilterParameters) hooks_.ShowFilterParameters();
  });
}

bool TDlg_Vorgaben::OnInitDialog() {
  return true;
}

void TDlg_Vorgaben::showEvent(QShowEvent* event) {
  // Filling the controls before the base class handles the event drops entries left over from an
  // earlier, cancelled showing.
  FormShow();
  ui::CDialog::showEvent(event);
}

void TDlg_Vorgaben::FormShow() {
  const TRasterSettings& s = engine_.RasterSettings;
  CheckDlgButton(IDC_EXPORT_IS_IMPORT, s.ExportFolderIsImport);
  SetDlgItemText(IDC_MEMORY, QString::number(s.MaxColorMB));
  CheckDlgButton(IDC_PACKBITS, s.Pack8BitRows);
  SetDlgItemText(IDC_LZW, QString::number(s.LzwRowsPerStrip));
  if (track_) track_->setValue(std::clamp(s.JpegQuality, 0, 100));
  // setValue sends no signal when the value stays the same, so the label is written explicitly.
  TrackBarJPEGChange();
  CheckDlgButton(IDC_PDF_IMPORT, s.PdfFirstImageOnly);
  CheckDlgButton(IDC_PDF_JPEG, s.PdfJpegColor);
  SetDlgItemText(IDC_DXF, QString::number(s.DxfDecimals));
  CheckDlgButton(IDC_DXF_POLYLINES, s.DxfPolylines);
}

void TDlg_Vorgaben::TrackBarJPEGChange() {
  // The slider starts at 0 but the lowest quality is 1, so position 0 is shown as 1%. OnOK applies
  // the same rule when storing.
  const int value = track_ ? std::max(1, track_->value()) : 75;
  SetDlgItemText(IDC_JPEG_VALUE, QStringLiteral("%1%").arg(value));
}

void TDlg_Vorgaben::OnOK() {
  int32_t memory = 0, lzw = 0, dxf = 0;
  // The numbers are read into locals first and the settings are written after all checks have
  // passed, so a bad entry such as 40 rows leaves all options unchanged.
  const bool ok = CheckDialogEntries(
      engine_, this,
      {[&] {
         memory = CheckEditIntRange(S(GetDlgItemText(IDC_MEMORY)), 0, memory_max_,
                                    LabelText(*this, IDC_MEMORY_LABEL));
       },
       [&] {
         lzw =
             CheckEditIntRange(S(GetDlgItemText(IDC_LZW)), 1, 32, LabelText(*this, IDC_LZW_LABEL));
       },
       [&] {
         dxf =
             CheckEditIntRange(S(GetDlgItemText(IDC_DXF)), 0, 13, LabelText(*this, IDC_DXF_LABEL));
       }});
  if (!ok) return;
  TRasterSettings& s = engine_.RasterSettings;
  s.ExportFolderIsImport = IsDlgButtonChecked(IDC_EXPORT_IS_IMPORT) != 0;
  s.MaxColorMB = memory;
  s.Pack8BitRows = IsDlgButtonChecked(IDC_PACKBITS) != 0;
  s.LzwRowsPerStrip = std::max(1, lzw);
  // Without a slider the stored quality is kept, raised to at least 1.
  s.JpegQuality = std::max(1, track_ ? track_->value() : s.JpegQuality);
  s.PdfFirstImageOnly = IsDlgButtonChecked(IDC_PDF_IMPORT) != 0;
  s.PdfJpegColor = IsDlgButtonChecked(IDC_PDF_JPEG) != 0;
  s.DxfDecimals = dxf;
  s.DxfPolylines = IsDlgButtonChecked(IDC_DXF_POLYLINES) != 0;
  EndDialog(ui::IDOK);
}

// --- TDlg_Abort -------------------------------------------------------------------

TDlg_Abort::TDlg_Abort(QWidget* parent) : ui::CDialog(IDD, parent) {
  // With CustomizeWindowHint just the hints named here apply, so the title bar has no close
  // button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TDlg_Abort::Start(const std::string& text) {
  abort_ = false;
  SetText(text);
  if (auto* bar = GetDlgItemAs<QProgressBar>(IDC_BAR)) bar->setValue(0);
}

// Each showing starts without an abort request; one made while the window was still hidden is
// lost. The focus goes to the text, so the cancel button does not hold it and a stray space does
// not press it.
void TDlg_Abort::showEvent(QShowEvent* event) {
  abort_ = false;
  ui::CDialog::showEvent(event);
  if (QWidget* name = GetDlgItem(IDC_NAME)) name->setFocus();
}

void TDlg_Abort::CancelButtonClick() {
  if (!CancelEnabled()) return;
  // The flag is set even when the window is hidden; just the closing depends on it being visible.
  abort_ = true;
  if (isVisible()) EndDialog(ui::IDCANCEL);
}

// Goes through the same method as the button, so a disabled button blocks this way out too.
void TDlg_Abort::OnCancel() {
  CancelButtonClick();
}

void TDlg_Abort::SetCancelEnabled(bool enabled) {
  // Kept in a member beside the control's state, because CancelButtonClick can also be called
  // directly from code.
  cancel_enabled_ = enabled;
  EnableDlgItem(ui::IDCANCEL, enabled);
}

bool TDlg_Abort::CancelEnabled() const {
  return cancel_enabled_;
}

void TDlg_Abort::SetText(const std::string& text) {
  SetDlgItemText(IDC_NAME, QString::fromStdString(text));
}

QString TDlg_Abort::Text() const {
  return GetDlgItemText(IDC_NAME);
}

// --- TDlg_Info --------------------------------------------------------------------

TDlg_Info::TDlg_Info(TRasterEngine& engine, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine) {
  AddHelpKey(this, engine_, 9030);
  if (auto* icon = GetDlgItemAs<QLabel>(IDC_ICON)) {
    // An application without an icon of its own gets the style's computer icon.
    const QIcon program = QApplication::windowIcon().isNull()
                              ? style()->standardIcon(QStyle::SP_ComputerIcon)
                              : QApplication::windowIcon();
    icon->setPixmap(program.pixmap(32, 32));
  }
  SetDlgItemText(IDC_NAME, QString::fromUtf8(kRasterProgramTitle));
  SetDlgItemText(IDC_VERSION, QStringLiteral("Version %1.%2.%3")
                                  .arg(mero_version::kFileMajor)
                                  .arg(mero_version::kFileMinor)
                                  .arg(mero_version::kFileBuild));
  MapCommand(IDC_DIR, [this] { B_DirClick(); });
}

std::string TDlg_Info::FoldersText() const {
  std::string temp;
  // On a failure the third block keeps its heading and goes on with an empty path.
  if (!GetTempFolder(temp)) temp.clear();
  return "Programmordner:\r\n" + GetLibraryFolder(engine_) + "\r\n\r\nAnwendungsdaten:\r\n" +
         GetAppDataFolder(engine_) + "\r\n\r\nTemporäre Daten:\r\n" + LongForm(temp);
}

void TDlg_Info::B_DirClick() {
  // Asked for by the user in front of the dialog: shown also while the
  // engine keeps its messages quiet.
  engine_.LastMessageText = FoldersText();
  ui::MessageBox(QString::fromStdString(engine_.LastMessageText),
                 ui::MB_OK | ui::MB_ICONINFORMATION, this);
}
