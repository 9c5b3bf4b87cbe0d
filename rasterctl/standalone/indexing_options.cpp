/*
 * Fills the dialog's fields from the engine's settings at each show event and writes them back on
 * OK once the range checks have passed. The two browse buttons work on the settings directly,
 * through the indexing form if there is one and through a file or folder dialog otherwise, and
 * then refresh their field from the settings. The merge button stands apart: it asks for a
 * catalogue name and hands that name's folder to MergeIndexFiles, which lists, sorts and reads
 * everything before it writes.
 */
#include "rasterctl/standalone/indexing_options.h"

#include <QShowEvent>
#include <algorithm>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "platform/win/codepage.h"
#include "platform/win/file_lookup.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/standalone/dialog_checks.h"
#include "rasterctl/standalone/help_topics.h"
#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/standalone/indexing_form.h"

namespace fs = std::filesystem;

namespace {}  // namespace

// All text is gathered in memory before the output is touched, so a source that cannot be read
// leaves an existing catalogue as it was. A folder that cannot be opened gives an empty list, and
// the result then rests on the write alone.
int32_t MergeIndexFiles(const std::string& folder, const std::string& extension,
                        const std::string& output) {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code ec;
  const std::string ext = LowerText(extension);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // The entry's own error code keeps a failure on one file from ending the walk, which stops on
    // ec. An output that does not exist yet makes equivalent() return false, so the entry stays in
    // the list.
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    const std::string path = it->path().string();
    if (LowerText(it->path().extension().string()) != ext) continue;
    // The catalogue does not take itself in.
    if (fs::equivalent(path, output, e)) continue;
    // The lower-case name is the sort key; the path settles the order of two names that differ in
    // case alone.
    files.emplace_back(LowerText(it->path().filename().string()), path);
  }
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& [key, path] : files) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return kRasterIoError;
    size_t start = 0;
    // CR LF, a lone CR and a lone LF each end a line, and empty lines are dropped. "b\r\n\r\nc"
    // finds ends at 1, 3 and 6 and gives "b\r\n" and "c\r\n": the last line gets its line end too,
    // so the next file starts on a line of its own.
    while (start <= bytes.size()) {
      size_t end = bytes.find_first_of("\r\n", start);
      if (end == std::string::npos) end = bytes.size();
      if (end > start) text.append(bytes, start, end - start).append("\r\n");
      if (end >= bytes.size()) break;
      start = end + 1;
      if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
  }
  // The lines keep their bytes: the files and the catalogue are Windows
  // texts alike.
  return WriteFileAtomically(output, text) ? 1 : kRasterWriteProtected;
}

TDlg_IndexOpt::TDlg_IndexOpt(TRasterEngine& engine, TDlg_ComboEdit* form, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine), form_(form) {
  AddHelpKey(this, engine_, 1068);
  // The last two numbers of each call are the ranges OnOK checks; a changed range belongs in both
  // places.
  BindSpinButtons(*this, IDC_VERSION, IDC_VERSION_SPIN, 1, 1, 2);
  BindSpinButtons(*this, IDC_LOT, IDC_LOT_SPIN, 5, 1, 32767);
  BindSpinButtons(*this, IDC_DPI, IDC_DPI_SPIN, 5, 1, 32767);
  MapCommand(IDC_TEMPLATE_BROWSE, [this] { BQuellClick(); });
  MapCommand(IDC_TARGET_BROWSE, [this] { BZielClick(); });
  MapCommand(IDC_MERGE, [this] { BCatTXTClick(); });
}

void TDlg_IndexOpt::showEvent(QShowEvent* event) {
  // The fields are filled before the base class handles the event. Showing the dialog again reads
  // the settings anew and drops edits that were not stored.
  FormShow();
  ui::CDialog::showEvent(event);
}

void TDlg_IndexOpt::FormShow() {
  const TRasterSettings& s = engine_.RasterSettings;
  SetDlgItemText(IDC_VERSION, QString::number(std::clamp(s.IndexVersion, 1, 2)));
  SetDlgItemText(IDC_LOT, QString::number(s.IndexBatchSize));
  SetDlgItemText(IDC_DPI, QString::number(s.IndexDpi));
  SetDlgItemText(IDC_TEMPLATE, Q(s.IndexTemplateFile));
  SetDlgItemText(IDC_TARGET, Q(s.IndexTargetFolder));
}

void TDlg_IndexOpt::OnOK() {
  // The checked numbers go into locals first, so a failed check leaves the settings untouched and
  // the dialog open.
  int32_t version = 2, lot = 40, dpi = 300;
  const bool ok = CheckDialogEntries(
      engine_, this,
      {[&] {
         lot = CheckEditIntRange(S(GetDlgItemText(IDC_LOT)), 1, 32767,
                                 LabelText(*this, IDC_LOT_LABEL));
       },
       [&] {
         version = CheckEditIntRange(S(GetDlgItemText(IDC_VERSION)), 1, 2, "Version:");
         dpi = CheckEditIntRange(S(GetDlgItemText(IDC_DPI)), 1, 32767,
                                 LabelText(*this, IDC_DPI_LABEL));
       }});
  if (!ok) return;
  TRasterSettings& s = engine_.RasterSettings;
  // Compared before the assignments below, which would make old and new values equal.
  const bool reload =
      s.IndexVersion != version || s.IndexTemplateFile != S(GetDlgItemText(IDC_TEMPLATE));
  s.IndexVersion = version;
  s.IndexBatchSize = lot;
  s.IndexDpi = dpi;
  s.IndexTemplateFile = S(GetDlgItemText(IDC_TEMPLATE)).substr(0, 255);
  const std::string target = S(GetDlgItemText(IDC_TARGET));
  // An empty field keeps the stored folder; "/daten/index" is stored as "/daten/index/".
  if (!target.empty()) s.IndexTargetFolder = FolderWithSlash(target).substr(0, 255);
  // Another version or file reads the definition anew.
  if (reload && form_) form_->LoadDefinition();
  EndDialog(ui::IDOK);
}

void TDlg_IndexOpt::BQuellClick() {
  if (form_) {
    form_->QuellListeladen1Click();
  } else {
    ui::FileDialogRequest request;
    request.title = QStringLiteral("Formatvorlage");
    request.filter = QStringLiteral("TXT|*.txt");
    request.initialPath = Q(engine_.RasterSettings.IndexTemplateFile);
    request.parent = this;
    if (const std::optional<QString> file = ui::GetOpenFileName(request))
      engine_.RasterSettings.IndexTemplateFile = S(*file).substr(0, 255);
  }
  SetDlgItemText(IDC_TEMPLATE, Q(engine_.RasterSettings.IndexTemplateFile));
}

void TDlg_IndexOpt::BZielClick() {
  if (form_) {
    form_->Zielordnerndern1Click();
  } else {
    TRasterSettings& s = engine_.RasterSettings;
    const std::string folder = PickFolder(this, s.IndexTargetFolder,
                                          std::string("Zielordner") + ":  " + s.IndexTargetFolder);
    if (!folder.empty()) s.IndexTargetFolder = FolderWithSlash(folder).substr(0, 255);
  }
  SetDlgItemText(IDC_TARGET, Q(engine_.RasterSettings.IndexTargetFolder));
}

void TDlg_IndexOpt::BCatTXTClick() {
  std::string folder = S(GetDlgItemText(IDC_TARGET));
  if (folder.empty()) return;
  // With its closing slash "/x/Projekt1/" has an empty filename() and the proposed name would lack
  // the folder; without it the proposal is "/x/Projekt1/Index_Projekt1" plus the extension. A lone
  // "/" is kept.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string name = fs::path(folder).filename().string();
  const std::string ext = "." + S(GetDlgItemText(IDC_FILTER));
  ui::FileDialogRequest request;
  request.title = QString::fromUtf8("Indexdateien zusammenfassen");
  request.filter = QStringLiteral("Textdateien|*%1").arg(Q(ext));
  request.initialPath = Q(folder + "/Index_" + name + ext);
  request.parent = this;
  const std::optional<QString> chosen = ui::Prompt().GetSaveFileName(request);
  if (!chosen) return;
  const std::string output = S(*chosen);
  // The merged folder is that of the chosen output, which may differ from the target field when
  // the user saves elsewhere.
  const std::string out_folder = fs::path(output).parent_path().string();
  const int32_t status = MergeIndexFiles(out_folder, ext, output);
  if (status == kRasterIoError) {
    ShowRasterError(engine_, out_folder, kRasterIoError);
  } else if (status != 1) {
    ShowRasterError(engine_, output, kRasterWriteProtected);
  }
}
