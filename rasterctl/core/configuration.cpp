/*
 * Settles which folders the engine works with, then moves the options record between the engine
 * context, the configuration file and the digitiser's memory. StartRasterConfiguration fixes the
 * order: the folders come first, because the file name and the defaults are built from them, and
 * LoadSettings comes last. Loading and saving share the block pointers held in the context's
 * TDigitizerLink state, so the blocks take part in a load only when SetDigitizerBlocks ran before
 * it.
 */
#include "rasterctl/core/configuration.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/win/file_lookup.h"
#include "platform/win/module.h"
#include "platform/win/safe_file.h"
#include "platform/win/shell_folders.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/shell_files.h"

namespace {

// Where the digitiser keeps its two option blocks (none until it registers).
struct TDigitizerLink {
  uint8_t* block_a = nullptr;
  uint8_t* block_b = nullptr;
};

}  // namespace

std::string GetShellAppDataFolder() {
  return GetShellFolder("AppData");
}

namespace {
bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}
}  // namespace

void InitFolders(TRasterEngine& engine, const std::string& library_folder) {
  std::string lib = library_folder;
  if (lib.empty()) {
    std::string self = GetModulePathOfAddress(reinterpret_cast<const void*>(&InitFolders));
    lib = ExtractFolder(self);
  }
  // The closing slash is part of the stored value: file names such as "zev.cfg" are joined
  // straight onto the folders.
  engine.LibraryFolder = WithSlash(lib);

  const char* env = std::getenv("APPDATA");
  // APPDATA counts only when it names an existing folder; unset, empty or stale, it gives way to
  // the platform's own folder.
  std::string base = env && IsFolder(env) ? std::string(env) : GetShellAppDataFolder();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string folder = base + "/Tolvan";
  // mkdir makes one level at a time, so the outer folder has to be there before the inner one.
  if (!IsFolder(folder)) mkdir(folder.c_str(), 0755);
  folder += "/Palmet";
  if (!IsFolder(folder)) mkdir(folder.c_str(), 0755);
  engine.AppDataFolder = folder + "/";

  engine.ConfigFolder = engine.LibraryFolder;
  if (CheckFolderWritable(engine.LibraryFolder) != 0) engine.ConfigFolder = engine.AppDataFolder;
}

// The pointers are kept, not the bytes, so the blocks must stay alive and hold at least
// kDigitizerBlockASize and kDigitizerBlockBSize bytes. Null leaves that block out of loading and
// saving.
void SetDigitizerBlocks(TRasterEngine& engine, uint8_t* block_a, uint8_t* block_b) {
  auto& link = engine.State<TDigitizerLink>();
  link.block_a = block_a;
  link.block_b = block_b;
}

void LoadSettings(TRasterEngine& engine) {
  engine.RecentFileList.clear();
  TRasterSettings& s = engine.RasterSettings;
  SetDefaultSettings(s, engine.LibraryFolder, engine.AppDataFolder);
  auto& link = engine.State<TDigitizerLink>();
  // Copied after the defaults and before the file is read, so without a file the copy back below
  // returns the digitiser's own values unchanged.
  if (link.block_a) std::memcpy(s.DigitizerBlockA.data(), link.block_a, kDigitizerBlockASize);
  if (link.block_b) std::memcpy(s.DigitizerBlockB.data(), link.block_b, kDigitizerBlockBSize);

  std::string bytes;
  if (!engine.ConfigFileName.empty() && ReadWholeFile(engine.ConfigFileName, bytes))
    SettingsFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), s);

  for (const auto& name : s.RecentFiles)
    if (!name.empty()) engine.RecentFileList.push_back(name);
  if (link.block_a) std::memcpy(link.block_a, s.DigitizerBlockA.data(), kDigitizerBlockASize);
  if (link.block_b) std::memcpy(link.block_b, s.DigitizerBlockB.data(), kDigitizerBlockBSize);
}

void StartRasterConfiguration(TRasterEngine& engine, const std::string& library_folder) {
  InitFolders(engine, library_folder);
  engine.ConfigFileName = engine.ConfigFolder + "zev.cfg";
  engine.ReadmeCommand = "write \"" + engine.LibraryFolder + "readme.rtf\"";
  LoadSettings(engine);
  // Numbers are formatted and parsed with an explicit "." throughout the
  // engine; nothing process-wide is changed here.
}

bool SaveSettings(TRasterEngine& engine, std::string* error) {
  // The digitiser's blocks as they are now, not as they were loaded.
  auto& link = engine.State<TDigitizerLink>();
  TRasterSettings& record = engine.RasterSettings;
  if (link.block_a) std::memcpy(record.DigitizerBlockA.data(), link.block_a, kDigitizerBlockASize);
  if (link.block_b) std::memcpy(record.DigitizerBlockB.data(), link.block_b, kDigitizerBlockBSize);
  // The recent names go into a copy, as RecentFileList is the live list and the engine's record
  // keeps the names it was loaded with. With two names in the list, slots 2 and 3 are written
  // empty, and loading skips them.
  TRasterSettings s = record;
  for (size_t i = 0; i < 4; ++i)
    s.RecentFiles[i] = i < engine.RecentFileList.size() ? engine.RecentFileList[i] : std::string();
  std::vector<uint8_t> bytes = SettingsToBytes(s);
  return WriteFileAtomically(
      engine.ConfigFileName,
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

const std::string& GetLibraryFolder(const TRasterEngine& e) {
  return e.LibraryFolder;
}
const std::string& GetAppDataFolder(const TRasterEngine& e) {
  return e.AppDataFolder;
}
const std::string& GetConfigFolder(const TRasterEngine& e) {
  return e.ConfigFolder;
}
const std::string& GetConfigFileName(const TRasterEngine& e) {
  return e.ConfigFileName;
}
const std::string& GetReadmeCommand(const TRasterEngine& e) {
  return e.ReadmeCommand;
}

void AddRecentFile(TRasterEngine& engine, const std::string& file_name, bool add) {
  auto& list = engine.RecentFileList;
  // A name already in the list is taken out first, so adding it again moves it to the front. The
  // loop must end after erase, which invalidates the iterator.
  for (auto it = list.begin(); it != list.end(); ++it)
    if (EqualNoCase(*it, file_name)) {
      list.erase(it);
      break;
    }
  while (list.size() >= 4) list.pop_back();
  if (add) list.insert(list.begin(), file_name);
}
