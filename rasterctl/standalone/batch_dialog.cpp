/*
 * Holds the tables behind the batch functions and output formats, the reading and writing of batch
 * files, and the dialog in which a job is put together. Showing the dialog fills its controls from
 * the engine's settings and scans the source folder into the file list box. BuildFileLists later
 * turns that box into matching source and destination lists, and done writes the controls back
 * unless the result is Cancel. The function list exists only in its list widget, so the queries
 * read it from there. subfolders_ changes only in RefreshSourceList, so what depends on it
 * reflects the last scan.
 */
#include "rasterctl/standalone/batch_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <algorithm>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "platform/win/codepage.h"
#include "platform/win/file_lookup.h"
#include "platform/win/safe_file.h"
#include "platform/win/stored_path.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/recognition/xls_writer.h"
#include "rasterctl/standalone/dialog_checks.h"
#include "rasterctl/standalone/help_topics.h"
#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/vector/grid_text_table.h"

namespace fs = std::filesystem;

namespace {

// Name is both the text shown and the key used for lookup, batch files and queries, so changing a
// spelling here also means changing the literals compared against it further down.
struct TBatchFunction {
  const char* Name;
  TBatchGroup Group;
};

// The function table, in its order.
const TBatchFunction kBatchFunctions[] = {
    {"Datei konvertieren", TBatchGroup::None},
    {"Konvertieren in TIFF Multi Page", TBatchGroup::None},
    {"Konvertieren in PDF Multi Page", TBatchGroup::None},
    {"Löschen", TBatchGroup::None},
    {"Invertieren", TBatchGroup::None},
    {"Färben weiß", TBatchGroup::None},
    {"Färben schwarz", TBatchGroup::None},
    {"Spiegeln Horizontale Achse", TBatchGroup::None},
    {"Spiegeln Vertikale Achse", TBatchGroup::None},
    {"Drehen 180 Grad", TBatchGroup::None},
    {"Drehen 90 Grad links", TBatchGroup::None},
    {"Drehen 90 Grad rechts", TBatchGroup::None},
    {"Automatisch ausrichten", TBatchGroup::None},
    {"Filtern fein", TBatchGroup::None},
    {"Filtern grob", TBatchGroup::None},
    {"Abschließen fein", TBatchGroup::None},
    {"Abschließen grob", TBatchGroup::None},
    {"Flecken entfernen: schwarz", TBatchGroup::ErosionDilation},
    {"Flecken entfernen: weiß", TBatchGroup::ErosionDilation},
    {"Erosion", TBatchGroup::ErosionDilation},
    {"Dilatation", TBatchGroup::ErosionDilation},
    {"Konturen bilden", TBatchGroup::ErosionDilation},
    {"Shrink Borders", TBatchGroup::ShrinkBorders},
    {"Standardformate", TBatchGroup::PaperFormats},
    {"Skalieren", TBatchGroup::Scale},
    {"Graustufenbild", TBatchGroup::None},
    {"Farbtiefe ändern: S/W", TBatchGroup::None},
    {"Farbtiefe ändern: 256 Farben", TBatchGroup::None},
    {"Farbtiefe ändern: 16 M Farben", TBatchGroup::None},
    {"Farben reduzieren", TBatchGroup::None},
    {"Vektorisieren", TBatchGroup::Vectorize},
    {"Drucken", TBatchGroup::Print},
    {"Umbenennen", TBatchGroup::None},
    {"Raumpolygone XLS", TBatchGroup::None},
    {"Raumpolygone PDF", TBatchGroup::None},
    {"Raumpolygone DXF", TBatchGroup::None},
    {"FM-Vektorisierung", TBatchGroup::None},
    {"Datei als PDF speichern", TBatchGroup::None},
    {"Sortieren in TIFF Multi Page", TBatchGroup::None},
    {"Auto-Kalibrieren", TBatchGroup::None},
};
// Stored jobs refer to functions by their position in the sorted list, so an added or renamed
// entry can shift the meaning of slots already saved.
static_assert(std::size(kBatchFunctions) == 40);

// Settings keep the chosen row as an index, so the row order must stay stable for saved jobs. The
// five TIFF rows share one extension and differ only in their compression code, which is why the
// extension alone does not identify a format.
const TBatchFormat kBatchFormatTable[kBatchFormats] = {
    {"TIFF G4 (*.tif)", ".tif", kCompG4},
    {"TIFF Huffman (*.tif)", ".tif", kCompHuffman},
    {"TIFF PackBit (*.tif)", ".tif", kCompPackBits},
    {"TIFF LZW (*.tif)", ".tif", kCompLzw},
    {"TIFF uncompr. (*.tif)", ".tif", kCompNone},
    {"BMP (*.bmp)", ".bmp", kCompPackBits},
    {"PCX (*.pcx)", ".pcx", kCompPackBits},
    {"JPEG (*.jpg)", ".jpg", kCompPackBits},
    {"PDF (*.pdf)", ".pdf", kCompPackBits},
};

// The order of the sorted choice list: letters without regard to case and
// accents (umlauts as their base letter, "ß" as "ss"), hyphens not
// counted; ties by the accents, then by the bytes.
std::string BatchSortKey(const std::string& name) {
  // For example "Abschließen fein" becomes "abschliessen fein" and "Auto-Kalibrieren" becomes
  // "autokalibrieren", which therefore sorts before "automatisch ausrichten".
  std::string key;
  const std::string lower = LowerText(name);
  for (size_t i = 0; i < lower.size();) {
    // DecodeUtf8 moves i past the character it reads; the loop has no step of its own.
    const char32_t c = DecodeUtf8(lower, i);
    switch (c) {
      case U'ä':
        key += 'a';
        break;
      case U'ö':
        key += 'o';
        break;
      case U'ü':
        key += 'u';
        break;
      case U'ß':
        key += "ss";
        break;
      case U'-':
        break;
      default:
        AppendUtf8(key, c);
    }
  }
  return key;
}

// AnyPerFileFunction treats every name that is not listed here as one with per-file output.
// "Sortieren in TIFF Multi Page" is not listed and so counts as such.
const std::string kNoFileOutput[] = {"Konvertieren in TIFF Multi Page",
                                     "Konvertieren in PDF Multi Page",
                                     "Vektorisieren",
                                     "FM-Vektorisierung",
                                     "Raumpolygone XLS",
                                     "Raumpolygone PDF",
                                     "Raumpolygone DXF",
                                     "Drucken",
                                     "Umbenennen"};

// Files of the folder with the extension (".*": all), by their names.
std::vector<std::string> BatchFilesOf(const fs::path& folder, const std::string& extension) {
  // The extension must arrive in lower case with its dot, as GetFilterExtension delivers it,
  // because only the file's own extension is lowered for the comparison. Names come back without
  // their folder.
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing: the loop ends and the
  // names gathered so far, possibly none, are returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    if (extension != ".*" && LowerText(it->path().extension().string()) != extension) continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return LowerText(a) < LowerText(b); });
  return names;
}

// Watches for a key or mouse press while the file list is collected.
class TUserInputWatch : public QObject {
 public:
  // Installed on the application object, the filter sees events for all widgets of the GUI thread,
  // so a press anywhere in the program counts.
  TUserInputWatch() {
    if (qApp) qApp->installEventFilter(this);
  }
  ~TUserInputWatch() override {
    if (qApp) qApp->removeEventFilter(this);
  }
  bool Pressed() {
    // The scan runs on the GUI thread, so pending input reaches eventFilter only when events are
    // processed here. The flag is never reset, so one press is enough however late it is asked
    // for.
    QCoreApplication::processEvents();
    return pressed_;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
        pressed_ = true;
        // Returning true consumes the press, so that the click or key meant to stop the scan does
        // not also operate the control it landed on.
        return true;
      default:
        return false;
    }
  }

 private:
  bool pressed_ = false;
};

}  // namespace

// Built once on first use and kept for the life of the program, so callers may hold the reference.
const std::vector<std::string>& BatchFunctionNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const TBatchFunction& f : kBatchFunctions) n.emplace_back(f.Name);
    return n;
  }();
  return names;
}

// Names are compared byte for byte; an unknown name gets None and so brings up no parameter
// dialog.
TBatchGroup BatchFunctionGroup(const std::string& name) {
  for (const TBatchFunction& f : kBatchFunctions)
    if (name == f.Name) return f.Group;
  return TBatchGroup::None;
}

// FormShow and FormClose translate between names and stored slots through this order. Slot 3, for
// example, is index 2, "Auto-Kalibrieren", after the two "Abschließen" entries.
const std::vector<std::string>& SortedBatchFunctions() {
  static const std::vector<std::string> sorted = [] {
    std::vector<std::string> s = BatchFunctionNames();
    std::sort(s.begin(), s.end(), [](const std::string& a, const std::string& b) {
      const std::string ka = BatchSortKey(a), kb = BatchSortKey(b);
      if (ka != kb) return ka < kb;
      // Names with equal keys still need a fixed order, since their positions are stored; the byte
      // comparison gives one.
      return a < b;
    });
    return s;
  }();
  return sorted;
}

// An index outside the table is pulled to the nearest row, so -1 gives the first format and 9 the
// last.
const TBatchFormat& BatchFormat(int32_t index) {
  return kBatchFormatTable[std::clamp(index, 0, kBatchFormats - 1)];
}

// An unreadable file and a file naming no function both give an empty result; only the readable
// flag tells them apart.
std::vector<std::string> ReadBatchFile(const std::string& file_name, bool* readable) {
  std::vector<std::string> functions;
  std::string bytes;
  const bool ok = ReadWholeFile(file_name, bytes);
  if (readable) *readable = ok;
  if (!ok) return functions;
  const auto& names = BatchFunctionNames();
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    // Windows-1252 is tried first. The UTF-8 bytes of "Löschen" read that way become "LÃ¶schen",
    // which matches nothing, so the raw line is tried next and matches. A pure ASCII name matches
    // at the first try, and the break keeps it from being added twice.
    for (const std::string& candidate : {Cp1252ToUtf8(line), line}) {
      if (std::find(names.begin(), names.end(), candidate) != names.end()) {
        functions.push_back(candidate);
        break;
      }
    }
    start = end + 1;
    // CR LF counts as one line end; a lone CR or a lone LF ends a line as well.
    if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
      ++start;
  }
  return functions;
}

bool WriteBatchFile(const std::string& file_name, const std::vector<std::string>& functions) {
  std::string text;
  for (const std::string& f : functions) text += Utf8ToCp1252(f) + "\r\n";
  return WriteFileAtomically(file_name, text);
}

// Each line becomes one new row below the earlier ones, and the grid widens to the longest line
// seen. When a file cannot be read, the rows of the files before it stay in the grid; only going
// over the limit empties it.
bool MergeDigitizerTables(const std::vector<std::string>& files, TStringGrid& merged,
                          std::string* unreadable, bool* too_large) {
  merged.SetSize(0, 0);
  if (too_large) *too_large = false;
  for (const std::string& file : files) {
    std::string text;
    if (!ReadWindowsText(file, text)) {
      if (unreadable) *unreadable = file;
      return false;
    }
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line = std::string_view(text).substr(start, end - start);
      start = end + 1;
      // Besides skipping blank lines, this drops the empty piece found between the CR and the LF
      // of each line end.
      if (line.empty()) continue;
      // The merge never grows past the size of a table read from a file.
      const int64_t cells = 1 + std::count(line.begin(), line.end(), '\t');
      // The size is worked out in 64 bits and checked before the grid grows. With 5 columns and 10
      // rows, a line of 7 cells asks for 7 * 11 = 77 cells, because a wider line widens every row.
      const int64_t columns = std::max<int64_t>(merged.ColCount(), cells);
      const int64_t row = merged.RowCount();
      if (columns * (row + 1) > kGridCellLimit) {
        if (unreadable) *unreadable = file;
        if (too_large) *too_large = true;
        merged.SetSize(0, 0);
        return false;
      }
      merged.SetSize(static_cast<int32_t>(columns), static_cast<int32_t>(row + 1));
      int32_t column = 0;
      // A line with n tabs gives n + 1 cells, matching the count above: "a", tab, tab, "b" fills
      // three columns with the middle one empty. The test for the last cell comes after SetCell so
      // that text behind the final tab is stored too.
      for (size_t at = 0;; ++column) {
        const size_t tab = line.find('\t', at);
        merged.SetCell(column, static_cast<int32_t>(row),
                       std::string(line.substr(at, tab == std::string::npos ? tab : tab - at)));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
    }
  }
  return true;
}

// --- The dialog -----------------------------------------------------------------

TDlg_Batch::TDlg_Batch(TRasterEngine& engine, TBatchDialogHooks hooks, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine), hooks_(std::move(hooks)) {
  AddHelpKey(this, engine_, 1065);
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_FUNCTIONS)) {
    for (const std::string& name : SortedBatchFunctions()) combo->addItem(Q(name));
    // The activated signal comes only from the user's choice, so selecting the first entry here
    // adds nothing. It also fires when the same entry is chosen again, which lets a function be
    // added repeatedly.
    combo->setCurrentIndex(0);
    // Choosing a function adds it at once.
    QObject::connect(combo, &QComboBox::activated, this,
                     [this, combo](int) { AddFunction(S(combo->currentText())); });
  }
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_FORMAT)) {
    for (const TBatchFormat& f : kBatchFormatTable) combo->addItem(Q(f.Text));
    combo->setCurrentIndex(0);
  }
  if (auto* filter = GetDlgItemAs<QLineEdit>(IDC_FILTER)) {
    // "tif" or ".tif": the four characters the definition keeps.
    filter->setMaxLength(4);
    // textEdited is not sent for text set by the program, so filling the field in FormShow does
    // not start a scan of its own.
    QObject::connect(filter, &QLineEdit::textEdited, this, [this] { RefreshSourceList(); });
  }
  if (auto* source = GetDlgItemAs<QLineEdit>(IDC_SOURCE)) {
    // Return lists the folder again; a folder typed and left lists it once.
    QObject::connect(source, &QLineEdit::returnPressed, this, [this, source] {
      // Return sends returnPressed and then editingFinished. Clearing the modified flag first
      // makes the second handler leave early, so the folder is not scanned twice.
      source->setModified(false);
      RefreshSourceList();
    });
    QObject::connect(source, &QLineEdit::editingFinished, this, [this, source] {
      if (!source->isModified()) return;
      source->setModified(false);
      RefreshSourceList();
    });
  }
  MapCommand(IDC_PLUS, [this] {
    if (auto* combo = GetDlgItemAs<QComboBox>(IDC_FUNCTIONS)) AddFunction(S(combo->currentText()));
  });
  MapCommand(IDC_MINUS, [this] { SpeedButtonMinusClick(); });
  MapCommand(IDC_UP, [this] { SpeedButtonUpClick(); });
  MapCommand(IDC_DOWN, [this] { SpeedButtonDownClick(); });
  MapCommand(IDC_SUBDIRS, [this] { RefreshSourceList(); });
  MapCommand(IDC_SOURCE_BROWSE, [this] { ChooseFolder(true, false); });
  MapCommand(IDC_SOURCE_NET, [this] { ChooseFolder(true, true); });
  MapCommand(IDC_DEST_BROWSE, [this] { ChooseFolder(false, false); });
  MapCommand(IDC_DEST_NET, [this] { ChooseFolder(false, true); });
  MapCommand(IDC_DEFAULTS, [this] {
    if (hooks_.ShowDefaults) hooks_.ShowDefaults();
  });
  MapCommand(IDC_LOAD, [this] { ButtonLadenClick(); });
  MapCommand(IDC_SAVE, [this] { ButtonSpeichernClick(); });
  // This result and that of the close button both differ from IDCANCEL, the one result for which
  // done does not store the job. The caller can tell from IDYES that indexing was asked for.
  MapCommand(IDC_INDEXING, [this] { EndDialog(ui::IDYES); });
  MapCommand(IDC_CLOSE, [this] { EndDialog(ui::IDNO); });
  CheckDlgButton(IDC_PARAMETERS, 1);
}

void TDlg_Batch::showEvent(QShowEvent* event) {
  // The controls are filled before the base class handles the event.
  FormShow();
  ui::CDialog::showEvent(event);
}

// Null when the control does not exist; callers check for it.
QListWidget* TDlg_Batch::FunctionList() const {
  return GetDlgItemAs<QListWidget>(IDC_LIST);
}

void TDlg_Batch::FormShow() {
  const TBatchJob& job = engine_.RasterSettings.Batch;
  ShowDlgItem(IDC_INDEXING, true);
  std::vector<std::string> functions;
  const auto& sorted = SortedBatchFunctions();
  // Slots are 1-based and 0 means empty. Empty slots and numbers beyond the list are skipped, so
  // gaps close up and damaged settings cannot index outside the list.
  for (uint8_t slot : job.Steps)
    if (slot > 0 && slot <= sorted.size()) functions.push_back(sorted[slot - 1u]);
  SetFunctions(functions);
  auto folder = [](const std::string& f) {
    std::error_code ec;
    // A stored folder that no longer exists is replaced by the mapped place of "c:", so the scan
    // below starts from a usable path.
    return fs::is_directory(f, ec) ? f : MapStoredPath("c:");
  };
  SetDlgItemText(IDC_SOURCE, Q(folder(job.SourceFolder)));
  SetDlgItemText(IDC_DEST, Q(folder(job.TargetFolder)));
  SetDlgItemText(IDC_FILTER, Q(job.Filter.substr(0, 3)));
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_FORMAT))
    combo->setCurrentIndex(std::clamp(job.TargetFormat, 0, kBatchFormats - 1));
  SetDlgItemText(IDC_PREFIX, Q(job.Prefix));
  SetDlgItemText(IDC_SUFFIX, Q(job.Suffix));
  // Must come last, since the scan reads the folder and filter from the controls filled above.
  RefreshSourceList();
}

void TDlg_Batch::SetFunctions(const std::vector<std::string>& names) {
  QListWidget* list = FunctionList();
  if (!list) return;
  list->clear();
  for (const std::string& name : names) list->addItem(Q(name));
  // Selecting the last line makes the next AddFunction append at the end, as it inserts behind the
  // selection.
  if (list->count() > 0) list->setCurrentRow(list->count() - 1);
}

std::vector<std::string> TDlg_Batch::Functions() const {
  std::vector<std::string> names;
  if (const QListWidget* list = FunctionList())
    for (int i = 0; i < list->count(); ++i) names.push_back(S(list->item(i)->text()));
  return names;
}

void TDlg_Batch::AddFunction(const std::string& name) {
  QListWidget* list = FunctionList();
  if (!list || name.empty()) return;
  const int selected = list->currentRow();
  if (selected < 0) {
    list->addItem(Q(name));
    list->setCurrentRow(0);
  } else {
    list->insertItem(selected + 1, Q(name));
    // The new line becomes the selected one, so functions added in a row keep their order: with A
    // selected in A, B, adding X and then Y gives A, X, Y, B.
    list->setCurrentRow(selected + 1);
  }
}

void TDlg_Batch::SpeedButtonMinusClick() {
  QListWidget* list = FunctionList();
  if (!list || list->currentRow() < 0) return;
  const int selected = list->currentRow();
  // takeItem hands ownership of the item to the caller, so it has to be deleted here.
  delete list->takeItem(selected);
  if (list->count() > 0) list->setCurrentRow(std::max(0, selected - 1));
}

void TDlg_Batch::SpeedButtonUpClick() {
  QListWidget* list = FunctionList();
  if (!list) return;
  const int selected = list->currentRow();
  if (selected <= 0) return;
  // takeItem removes without deleting and insertItem takes the same item back, so nothing is
  // allocated or freed by a move.
  list->insertItem(selected - 1, list->takeItem(selected));
  list->setCurrentRow(selected - 1);
}

void TDlg_Batch::SpeedButtonDownClick() {
  QListWidget* list = FunctionList();
  if (!list) return;
  const int selected = list->currentRow();
  if (selected < 0 || selected + 1 >= list->count()) return;
  // After the removal the following line has moved up into the old position, so inserting at
  // selected + 1 lands behind it. Moving A down in A, B, C leaves B, C and then gives B, A, C.
  list->insertItem(selected + 1, list->takeItem(selected));
  list->setCurrentRow(selected + 1);
}

std::string TDlg_Batch::SourceFolder() const {
  return S(GetDlgItemText(IDC_SOURCE));
}
std::string TDlg_Batch::DestFolder() const {
  return S(GetDlgItemText(IDC_DEST));
}
std::string TDlg_Batch::Prefix() const {
  return S(GetDlgItemText(IDC_PREFIX));
}
std::string TDlg_Batch::Suffix() const {
  return S(GetDlgItemText(IDC_SUFFIX));
}
std::string TDlg_Batch::Filter() const {
  return S(GetDlgItemText(IDC_FILTER));
}
int32_t TDlg_Batch::FormatIndex() const {
  const auto* combo = GetDlgItemAs<QComboBox>(IDC_FORMAT);
  // An empty selection is reported as -1 and becomes 0, the first format.
  return combo ? std::max(0, combo->currentIndex()) : 0;
}
bool TDlg_Batch::ShowParameters() const {
  return IsDlgButtonChecked(IDC_PARAMETERS) != 0;
}

int32_t TDlg_Batch::CompressionCode() const {
  return BatchFormat(FormatIndex()).Compression;
}

std::string TDlg_Batch::GetTargetExtension() const {
  const int32_t index = FormatIndex();
  return index >= 0 && index < kBatchFormats ? kBatchFormatTable[index].Extension : ".tif";
}

std::string TDlg_Batch::GetFilterExtension() const {
  std::string filter = LowerText(Filter());
  // "TIF" and ".tif" both give ".tif", the form in which BatchFilesOf compares.
  if (filter.empty() || filter[0] != '.') filter = "." + filter;
  return filter;
}

bool TDlg_Batch::HasFunction(const char* name) const {
  const std::vector<std::string> list = Functions();
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool TDlg_Batch::IsRenameOnly() const {
  // Uses the state of the last scan. Even a single rename does not count as rename-only when
  // subfolders were included.
  if (subfolders_) return false;
  const std::vector<std::string> list = Functions();
  return list.size() == 1 && list[0] == "Umbenennen";
}

bool TDlg_Batch::AnyPerFileFunction() const {
  for (const std::string& f : Functions())
    if (!BatchFunctionWritesNoFile(f)) return true;
  return false;
}

bool TDlg_Batch::AnyTiffMultiPage() const {
  // Sorting also counts as producing a multi-page TIFF, so a caller that must tell the two apart
  // has to ask AnyTiffSort as well.
  return HasFunction("Konvertieren in TIFF Multi Page") || AnyTiffSort();
}
bool TDlg_Batch::AnyTiffSort() const {
  return HasFunction("Sortieren in TIFF Multi Page");
}
bool TDlg_Batch::AnyPdfMultiPage() const {
  return HasFunction("Konvertieren in PDF Multi Page");
}
bool TDlg_Batch::AnyVectorFunction() const {
  // The other two room polygon outputs, XLS and PDF, have queries of their own and are not counted
  // here.
  return HasFunction("Vektorisieren") || HasFunction("FM-Vektorisierung") ||
         HasFunction("Raumpolygone DXF");
}
bool TDlg_Batch::AnyRoomTableXls() const {
  return HasFunction("Raumpolygone XLS");
}
bool TDlg_Batch::AnyRoomDrawingPdf() const {
  return HasFunction("Raumpolygone PDF");
}

void TDlg_Batch::RefreshSourceList() {
  // Taken over before the filter is checked, so the flag follows the check box even when an empty
  // filter leaves the file list as it was.
  subfolders_ = IsDlgButtonChecked(IDC_SUBDIRS) != 0;
  const std::string filter = Filter();
  if (filter.empty()) return;
  const std::string extension = filter == "*" || filter == "*.*" ? ".*" : GetFilterExtension();
  ShowWaitCursor(engine_);
  // The old lists no longer match the new scan. They stay empty until BuildFileLists is called;
  // the scan itself fills only the file list box.
  source_files_.clear();
  dest_files_.clear();
  const fs::path root(SourceFolder());
  std::string text;
  bool stopped = false;
  TUserInputWatch watch;
  // Depth first: a folder's own files, then each of its subfolders.
  std::vector<fs::path> pending{fs::path()};
  while (!pending.empty()) {
    if (watch.Pressed()) {
      stopped = true;
      break;
    }
    // Paths on the stack are relative to the source folder, and the root itself is the empty path.
    // The last entry is taken first, which is why subfolders are pushed in reverse: with a and b
    // found, b goes in before a, and everything below a is listed before b.
    const fs::path rel = pending.back();
    pending.pop_back();
    for (const std::string& name : BatchFilesOf(root / rel, extension))
      text += (rel.empty() ? fs::path(name) : rel / name).string() + "\n";
    if (!subfolders_) break;
    std::vector<fs::path> subfolders;
    std::error_code ec;
    for (fs::directory_iterator it(root / rel, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code e;
      // Linked folders are not entered, so a link pointing back up the tree cannot make the scan
      // run forever.
      if (it->is_directory(e) && !it->is_symlink(e))
        subfolders.push_back(rel / it->path().filename());
    }
    // The first subfolder is collected next.
    pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
  }
  // A stopped scan still shows the files found up to then, and these become the job's list.
  if (auto* memo = GetDlgItemAs<QPlainTextEdit>(IDC_FILES)) memo->setPlainText(Q(text));
  RestoreCursor(engine_);
  if (stopped) MsgBoxInfo(engine_, "Prozeß durch Anwender abgebrochen");
}

// Works from the text of the file list box instead of the disk. Both lists grow together, so entry
// n of one belongs to entry n of the other, and the destinations carry no output extension.
void TDlg_Batch::BuildFileLists() {
  source_files_.clear();
  dest_files_.clear();
  const std::string source = SourceFolder();
  const std::string dest = DestFolder();
  auto plain = [](std::string folder) {
    // Normalising and removing trailing slashes makes "/a/./b/" and "/a/b" compare equal. The
    // length test keeps the root "/" from becoming empty.
    folder = fs::path(folder).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  };
  const bool same = EqualNoCase(plain(source), plain(dest));
  const std::string prefix = Prefix(), suffix = Suffix();
  std::vector<std::string> lowered;
  const auto* memo = GetDlgItemAs<QPlainTextEdit>(IDC_FILES);
  const QStringList lines = memo ? memo->toPlainText().split(QLatin1Char('\n')) : QStringList();
  for (const QString& l : lines) {
    const std::string line = S(l.trimmed());
    if (line.empty()) continue;
    const fs::path file = fs::path(source) / line;
    // Only the last extension is dropped: "plan.v2.tif" with the prefix "x_" gives "x_plan.v2".
    const std::string out = prefix + file.stem().string() + suffix;
    std::string target;
    if (same && subfolders_) {
      // When source and destination are the same folder, each output stays in the subfolder of its
      // source file.
      target = (file.parent_path() / out).string();
    } else {
      // Otherwise all outputs go straight into the destination folder. With subfolders, names may
      // meet, and "0" is appended until the name is new in this list: a/plan.tif and b/Plan.tif
      // give plan and Plan0. Files already on disk are not looked at.
      target = (fs::path(dest) / out).string();
      if (subfolders_)
        while (std::find(lowered.begin(), lowered.end(), LowerText(target)) != lowered.end())
          target += "0";
    }
    source_files_.push_back(file.string());
    dest_files_.push_back(target);
    // Kept in lower case so that names differing only in case count as the same.
    lowered.push_back(LowerText(target));
  }
}

int32_t TDlg_Batch::ShowParameterDialogs() {
  // One entry for each value of TBatchGroup, indexed by the enum; it has to grow along with the
  // enum.
  bool present[7] = {};
  for (const std::string& f : Functions()) present[static_cast<int>(BatchFunctionGroup(f))] = true;
  const bool show = ShowParameters();
  const struct {
    TBatchGroup group;
    const std::function<bool(bool)>* dialog;
  } order[] = {{TBatchGroup::ErosionDilation, &hooks_.ErosionDilation},
               {TBatchGroup::ShrinkBorders, &hooks_.ShrinkBorders},
               {TBatchGroup::PaperFormats, &hooks_.PaperFormats},
               {TBatchGroup::Vectorize, &hooks_.Vectorize},
               {TBatchGroup::Print, &hooks_.Print},
               {TBatchGroup::Scale, &hooks_.Scale}};
  // The dialogs follow this fixed order and not that of the function list, and each group comes up
  // once however many of its functions were chosen.
  for (const auto& step : order) {
    // A hook that was not set is skipped and does not count as a refusal.
    if (!present[static_cast<int>(step.group)] || !*step.dialog) continue;
    // The scaling dialog is only shown; the others are loaded with the
    // settings and shown when asked for.
    if (step.group == TBatchGroup::Scale && !show) continue;
    // The first dialog not confirmed ends the sequence, and the later ones are not called.
    if (!(*step.dialog)(show)) return kRasterCancelled;
  }
  return 1;
}

bool TDlg_Batch::LoadBatch(const std::string& file_name) {
  bool readable = false;
  const std::vector<std::string> functions = ReadBatchFile(file_name, &readable);
  // Read before the list is touched, so an unreadable file leaves the present functions in place.
  // A readable file without known names empties the list.
  if (!readable) return false;
  QListWidget* list = FunctionList();
  if (!list) return false;
  list->clear();
  for (const std::string& f : functions) list->addItem(Q(f));
  if (list->count() > 0) list->setCurrentRow(list->count() - 1);
  return true;
}

bool TDlg_Batch::SaveBatch(const std::string& file_name) {
  if (WriteBatchFile(file_name, Functions())) return true;
  ShowRasterError(engine_, file_name, kRasterWriteProtected);
  return false;
}

void TDlg_Batch::ButtonLadenClick() {
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Batch laden");
  request.filter = QStringLiteral("Batch TXT|*.txt");
  request.defaultExtension = QStringLiteral("txt");
  request.initialPath = Q(GetLibraryFolder(engine_));
  request.parent = this;
  // Leaving the picker without a file gives no value, and the list stays as it is.
  if (const std::optional<QString> file = ui::GetOpenFileName(request)) LoadBatch(S(*file));
}

void TDlg_Batch::ButtonSpeichernClick() {
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Batch speichern");
  request.filter = QStringLiteral("Batch TXT|*.txt");
  request.defaultExtension = QStringLiteral("txt");
  request.initialPath = Q(GetLibraryFolder(engine_));
  request.overwritePrompt = true;
  request.parent = this;
  if (const std::optional<QString> file = ui::Prompt().GetSaveFileName(request))
    SaveBatch(S(*file));
}

void TDlg_Batch::ChooseFolder(bool source, bool network) {
  const int edit = source ? IDC_SOURCE : IDC_DEST;
  std::string current = S(GetDlgItemText(edit));
  std::error_code ec;
  // The picker needs an existing folder to start from, so a mistyped path falls back to the mapped
  // place of "c:".
  if (!fs::is_directory(current, ec)) current = MapStoredPath("c:");
  std::string root = current;
  if (network) {
    // The network's place: the automounter's folder of the hosts.
    const std::string net = "/net";
    root = fs::is_directory(net, ec) ? net : std::string("/");
  }
  const std::string title =
      network ? (source ? "Quellordner" : "Zielordner") : (source ? "Quellordner:" : "Zielordner:");
  std::string folder = PickFolder(this, root, title);
  // An empty answer means no folder was chosen; the field keeps its text and no scan is started.
  if (folder.empty()) return;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  SetDlgItemText(edit, Q(folder));
  if (source) RefreshSourceList();
}

int32_t TDlg_Batch::MergeTables() {
  ShowWaitCursor(engine_);
  // Needed first because a scan leaves source_files_ empty; this fills it from the file list box.
  BuildFileLists();
  TStringGrid merged;
  std::string unreadable;
  bool too_large = false;
  const bool read = MergeDigitizerTables(source_files_, merged, &unreadable, &too_large);
  RestoreCursor(engine_);
  // MergeDigitizerTables also returns false in this case, so it has to be tested before the
  // general read error to give the user the right message.
  if (too_large) {
    MsgBoxError(engine_, "Die Tabellen sind zusammen zu groß (mehr als 1.000.000 Zellen ab\r\n" +
                             unreadable + ").\r\n\"0.xls\" wird nicht geschrieben.");
    return kRasterIoError;
  }
  if (!read) {
    ShowRasterError(engine_, unreadable, kRasterIoError);
    return kRasterIoError;
  }
  const std::string folder = SourceFolder();
  // At least one decimal place is used, even when the settings ask for none.
  const int32_t decimals = std::max(1, engine_.RasterSettings.MeasureDecimals);
  std::string refusal;
  // A trial conversion finds out whether the sheet can be written, and an empty result means
  // refused, with the reason in refusal. A merge without rows also counts as fitting, so it takes
  // the XLS path.
  const bool fits = !XlsBytes(merged, decimals, 2, 2, &refusal).empty() || merged.RowCount() == 0;
  // A merge too large for an Excel 2.1 sheet stays a text table.
  const std::string name = (fs::path(folder) / (fits ? "0.xls" : "0.txt")).string();
  // Runs after the choice of extension, so the question is about the file that will really be
  // replaced.
  std::error_code ec;
  if (fs::exists(name, ec) &&
      !ui::AskYesNoCautiously(
          QString::fromUtf8("Die Datei\r\n%1\r\nbesteht bereits. Soll sie ersetzt werden?")
              .arg(Q(name))))
    return 0;
  if (!fits) {
    if (!WriteFileAtomically(name, Utf8ToCp1252(GridText(merged, '\t', 0)))) {
      ShowRasterError(engine_, name, kRasterWriteProtected);
      return kRasterWriteProtected;
    }
    // Success is reported together with the reason for the text form, so the user knows why there
    // is no XLS file.
    MsgBoxInfo(engine_, refusal + "\r\n" + name);
    return 1;
  }
  const int32_t status = WriteGridAsXls(engine_, name, merged, decimals, 2, 2);
  if (status != 1) ShowRasterError(engine_, name, kRasterWriteProtected);
  return status;
}

void TDlg_Batch::FormClose() {
  TBatchJob& job = engine_.RasterSettings.Batch;
  if (EqualNoCase(Filter(), "fmf")) MergeTables();
  // Clearing first leaves 0, the empty mark, in slots the present list does not reach; otherwise
  // steps of a longer earlier job would remain.
  job.Steps.fill(0);
  const auto& sorted = SortedBatchFunctions();
  const std::vector<std::string> functions = Functions();
  // Functions beyond the number of slots are not stored, although a batch file written by
  // SaveBatch keeps them all.
  for (size_t k = 0; k < functions.size() && k < job.Steps.size(); ++k) {
    const auto at = std::find(sorted.begin(), sorted.end(), functions[k]);
    // The position is stored plus one because 0 marks an empty slot; a name missing from the
    // sorted list leaves its slot at 0.
    if (at != sorted.end()) job.Steps[k] = static_cast<uint8_t>(at - sorted.begin() + 1);
  }
  job.SourceFolder = SourceFolder().substr(0, 255);
  job.TargetFolder = DestFolder().substr(0, 255);
  job.Filter = Filter().substr(0, 4);
  job.TargetFormat = FormatIndex();
  job.Prefix = Prefix().substr(0, 255);
  job.Suffix = Suffix().substr(0, 255);
}

void TDlg_Batch::done(int result) {
  // Storing comes before the base class ends the dialog, because FormClose reads the controls and
  // may still show messages or ask about replacing a file.
  if (result != ui::IDCANCEL) FormClose();
  ui::CDialog::done(result);
}

bool BatchFunctionWritesNoFile(const std::string& Name) {
  // The whole name must match, including case and umlauts; an unknown name gives false and so
  // counts as writing a file.
  return std::find(std::begin(kNoFileOutput), std::end(kNoFileOutput), Name) !=
         std::end(kNoFileOutput);
}
