/*
 * Fills the profile with the settings of a first start. BuildTable lists section, entry and value
 * once per process; WriteProfileDefaults walks that list in order, probes the profile for each
 * value and writes what it finds missing, so a later start keeps what the user changed.
 * Placeholders for folders stay in the table and are replaced only on writing. The options object
 * adds its own defaults at the end.
 */
#include "mero/shell/first_start_defaults.h"

#include "platform/registry/registry.h"

#include "mero/services/options.h"
#include "platform/registry/profile.h"
#include "platform/win/shell_folders.h"
#include "resources/command_ids.h"

#include <deque>

#include <string>

namespace {

using K = CProfileDefault::Kind;

CProfileDefault Int(const char* section, const char* entry, int value) {
  return {section, entry, K::Int, value, nullptr, {}};
}
CProfileDefault Text(const char* section, const char* entry, const char* value) {
  return {section, entry, K::Text, 0, value, {}};
}
CProfileDefault Bytes(const char* section, const char* entry, std::vector<unsigned char> bytes) {
  return {section, entry, K::Binary, 0, nullptr, std::move(bytes)};
}

// Four 32-bit little-endian numbers.
std::vector<unsigned char> Rect(int left, int top, int right, int bottom) {
  std::vector<unsigned char> out;
  for (int v : {left, top, right, bottom}) {
    // The unsigned value gives a negative number its two's complement bytes: -4 becomes FC FF FF
    // FF, while 1105 (0x451) becomes 51 04 00 00.
    const auto u = static_cast<unsigned>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(u >> (8 * i)));
  }
  return out;
}

// The kit's pane and bar ids whose visibility and docking it remembers.
struct BarDefault {
  // Only the suffix of the section names. The stored "ID" comes from controlId and can differ:
  // "1500" stores 150 and "59393" stores 0.
  const char* id;
  int isVisible;
  int controlId;
  int alignment;
  int rowIndex;
  int floating;
  int mruWidth;
};
constexpr BarDefault kBars[] = {
    {"-1", 1, -1, 4096, 0, 0, 32767},      {"1138", 1, 1138, 16384, 0, 0, 32767},
    {"1152", 0, 1152, 16384, 0, 0, 32767}, {"1212", 1, 1212, 16384, 0, 0, 32767},
    {"1243", 0, 1243, 32768, 0, 0, 32767}, {"1320", 0, 1320, 16384, 0, 0, 32767},
    {"1347", 0, 1347, 16384, 0, 0, 32767}, {"1382", 0, 1382, 32768, 0, 1, 32767},
    {"1383", 0, 1383, 16384, 0, 0, 32767}, {"1384", 0, 1384, 16384, 0, 0, 32767},
    {"1500", 1, 150, 8192, 0, 0, 172},     {"243", 0, 243, 32768, 0, 0, 32767},
    {"59392", 1, 59392, 8192, 1, 0, 193},  {"59393", 1, 0, 4096, 0, 0, 32767},
    {"6034", 1, 6034, 4096, 0, 0, 32767},  {"6048", 1, 6048, 4096, 0, 0, 32767},
    {"713", 1, 713, 32768, 0, 0, 32767},   {"739", 1, 739, 16384, 0, 0, 32767},
};

// Section names must outlive the table: they are kept here.
std::deque<std::string>& SectionNames() {
  static std::deque<std::string> names;  // growing a deque moves no element
  return names;
}
// Returns a pointer into the kept string. A short name may lie inside the string object itself, so
// a container that moves its elements would leave earlier pointers dangling. Names are never
// removed, and each call adds one, even for a name already kept.
const char* Keep(std::string name) {
  auto& names = SectionNames();
  names.push_back(std::move(name));
  return names.back().c_str();
}

// The order of the entries matters, because WriteProfileDefaults probes and writes them one after
// the other and an earlier write can change a later probe.
std::vector<CProfileDefault> BuildTable() {
  std::vector<CProfileDefault> t;
  // Sections of the classic stored bar state.
  static const char* const kBarNames[] = {"0", "1", "10", "11", "12", "13", "14", "15", "16",
                                          "2", "3", "4",  "5",  "6",  "7",  "8",  "9"};
  // Indexed by the bar's number, not by its place in kBarNames: "10" is the third name there but
  // takes kBarIds[10], 59396. A new bar number needs an id at that index.
  static const int kBarIds[] = {59392, 713,   243,   1138,  1152,  1243,  739,   1212, 1320,
                                1347,  59396, 59419, 59422, 59420, 59421, 59423, 59423};
  for (const char* n : kBarNames) {
    const int bar = std::stoi(n);
    const char* section = Keep(std::string("BarState-Bar") + n);
    // "Visible" must come before "BarID" in its section: its probe looks for "BarID", so with the
    // two swapped a fresh section would never get its "Visible". Bar 0 has no such entry.
    if (bar != 0) t.push_back(Int(section, "Visible", 0));
    t.push_back(Int(section, "BarID", kBarIds[bar]));
    if (bar >= 1 && bar <= 9) t.push_back(Int(section, "Docking", 1));
    if (bar == 15 || bar == 16) {
      t.push_back(Int(section, "Horz", 1));
      t.push_back(Int(section, "Floating", 1));
    }
  }
  // The table gives these sections no "BarID", nor the summary below. Unless something else stores
  // one there, "Visible" is set back to 0 on every run.
  for (const char* id : {"1138", "1152", "1212", "1243", "1320", "1347", "243", "713", "739"}) {
    t.push_back(Int(Keep(std::string("BarState-SCBar-") + id), "Visible", 0));
  }
  t.push_back(Int("BarState-Summary", "Visible", 0));
  t.push_back(Int("BarState-Summary", "Bars", 16));
  t.push_back(Int("BarState-Summary", "ScreenCX", 1680));
  t.push_back(Int("BarState-Summary", "ScreenCY", 1050));

  // Options that the options object does not know itself.
  t.push_back(Text("COptions", "Schaltflachen_beschriften", "N"));
  t.push_back(Text("COptions", "Wahrung", "Euro"));
  t.push_back(Int("COptions", "Port", 55));
  t.push_back(Text("COptions", "Verzeichnis_Grafiken", "{P}/Grafiken"));

  t.push_back(Int("MainFrame", "flags", 2));
  t.push_back(Int("MainFrame", "showCmd", 3));
  t.push_back(Int("MainFrame", "ptMinPositionx", -1));
  t.push_back(Int("MainFrame", "ptMinPositiony", -1));
  t.push_back(Int("MainFrame", "ptMaxPositionx", -1));
  t.push_back(Int("MainFrame", "ptMaxPositiony", -1));
  t.push_back(Int("MainFrame", "rcNormalPositionLeft", -4));
  t.push_back(Int("MainFrame", "rcNormalPositionTop", -4));
  t.push_back(Int("MainFrame", "rcNormalPositionRight", 1684));
  t.push_back(Int("MainFrame", "rcNormalPositionBottom", 1020));
  // The project tree wide enough for "Bericht Vorschau" and documents' names.
  t.push_back(Int("MainFrame", "ProjektTreeSizeX", 260));
  // The scan inbox: a folder of the user's, not a drive of another system.
  t.push_back(Text("Pfad", "letzterPfad", "{D}/Scaneingang"));
  t.push_back(Int("Settings", "X", 80));
  t.push_back(Int("Settings", "Y", 31));
  // The look is kept as its command number: the black one.
  t.push_back(Int("Settings", "ApplicationLook", static_cast<int>(ID_LAYOUT_SCHWARZES_DESIGN)));

  t.push_back(Bytes("Settings\\BCGCommandManager", "CommandsWithoutImages", {0, 0}));
  t.push_back(Bytes("Settings\\BCGCommandManager", "MenuUserImages", {0, 0}));
  t.push_back(Int("Settings\\BCGControlBarVersion", "Major", 10));
  t.push_back(Int("Settings\\BCGControlBarVersion", "Minor", 30));
  for (const BarDefault& bar : kBars) {
    t.push_back(Int(Keep(std::string("Settings\\BCGPBaseControlBar-") + bar.id), "IsVisible",
                    bar.isVisible));
  }
  // A second pass over the same bars, so a new row in kBars yields its "IsVisible" above and six
  // more values here.
  for (const BarDefault& bar : kBars) {
    const char* section = Keep(std::string("Settings\\BCGPControlBar-") + bar.id);
    t.push_back(Int(section, "ID", bar.controlId));
    t.push_back(Int(section, "RecentFrameAlignment", bar.alignment));
    t.push_back(Int(section, "RecentRowIndex", bar.rowIndex));
    t.push_back(Int(section, "IsFloating", bar.floating));
    t.push_back(Int(section, "MRUWidth", bar.mruWidth));
    t.push_back(Int(section, "PinState", 0));
  }
  // Expand reads the table's texts as UTF-8, so the umlaut must be stored that way.
  t.push_back(Text("Settings\\BCGToolBar-1500", "Name", "Menüleiste"));
  t.push_back(Text("Settings\\BCGToolBar-59392", "Name", "Standard"));
  const char* params = "Settings\\BCGToolbarParameters";
  t.push_back(Int(params, "Tooltips", 1));
  t.push_back(Int(params, "ShortcutKeys", 1));
  t.push_back(Int(params, "LargeIcons", 0));
  t.push_back(Int(params, "MenuAnimation", 3));
  t.push_back(Int(params, "RecentlyUsedMenus", 1));
  t.push_back(Int(params, "MenuShadows", 1));
  t.push_back(Int(params, "ShowAllMenusAfterDelay", 1));
  t.push_back(Int(params, "Look2000", 1));
  t.push_back(Int("Settings\\ControlBars-Summary", "Bars", 0));
  t.push_back(Int("Settings\\ControlBars-Summary", "ScreenCX", 1920));
  t.push_back(Int("Settings\\ControlBars-Summary", "ScreenCY", 1080));
  // Sixteen bytes, beginning 15 00 00 00 28 00 00 00 for left 21 and top 40.
  t.push_back(Bytes("Settings\\WindowPlacement", "MainWindowRect", Rect(21, 40, 1105, 802)));
  t.push_back(Int("Settings\\WindowPlacement", "Flags", 0));
  t.push_back(Int("Settings\\WindowPlacement", "ShowCmd", 1));
  return t;
}

// Replaces {P} by the program folder and {D} by the user's personal folder, which is looked up
// only for a text that names it. Other texts come back unchanged.
QString Expand(const char* text, const QString& programFolder) {
  QString value = QString::fromUtf8(text);
  value.replace(QStringLiteral("{P}"), programFolder);
  if (value.contains(QStringLiteral("{D}"))) {
    value.replace(QStringLiteral("{D}"), QString::fromStdString(GetShellFolder("Personal")));
  }
  return value;
}

}  // namespace

const std::vector<CProfileDefault>& ProfileDefaultsTable() {
  // Built at the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<CProfileDefault> table = BuildTable();
  return table;
}

// Returns how many table values were written. A failed write is not counted and does not stop the
// rest, so 0 can mean that nothing was missing or that no write succeeded.
int WriteProfileDefaults(const QString& programFolder) {
  // Trailing slashes go, so that "{P}/Grafiken" with "/opt/mero//" gives "/opt/mero/Grafiken". A
  // lone "/" stays.
  QString folder = programFolder;
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  int written = 0;
  // Several hundred values: one write of the store instead of one each.
  CRegistryBatch batch;
  for (const CProfileDefault& value : ProfileDefaultsTable()) {
    const bool barStateVisible = std::string_view(value.section).starts_with("BarState-") &&
                                 std::string_view(value.entry) == "Visible";
    switch (value.kind) {
      case K::Int: {
        // The stored bar state's "Visible" follows its "BarID": a section
        // without one is written afresh.
        const char* probe = barStateVisible ? "BarID" : value.entry;
        // -99 stands for a missing entry, so no number in the table may be -99. In a fresh
        // "BarState-Bar1", "Visible" finds no "BarID" and is written as 0, then "BarID" is written
        // as 713; the next run finds 713 and leaves both alone.
        if (GetProfileInt(value.section, probe, -99) == -99) {
          written += WriteProfileInt(value.section, value.entry, value.number) ? 1 : 0;
        }
        break;
      }
      case K::Text:
        // The same marker as text. The folder is filled in only for a missing entry, so a stored
        // path stays as it is even when the program has moved.
        if (GetProfileString(value.section, value.entry, "-99") == "-99") {
          const QString text = Expand(value.text, folder);
          written +=
              WriteProfileString(value.section, value.entry, text.toUtf8().constData()) ? 1 : 0;
        }
        break;
      case K::Binary: {
        std::vector<BYTE> stored;
        // Here the return value tells whether the entry exists, so no marker is needed. The bytes
        // read are not compared with the default.
        if (!GetProfileBinary(value.section, value.entry, &stored)) {
          written +=
              WriteProfileBinary(value.section, value.entry, value.bytes.data(), value.bytes.size())
                  ? 1
                  : 0;
        }
        break;
      }
    }
  }
  // Runs while the batch is still open; what it writes is not part of the returned count.
  COptions::WriteFirstStartDefaults();
  return written;
}
