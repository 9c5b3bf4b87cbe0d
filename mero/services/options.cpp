/*
 * Holds the program's options as one table of names and defaults, kOptions, and one array of
 * values, m_values, both indexed by the position of the Opt enumerator. Resetting, loading, saving
 * and serialising walk the two side by side, and the kind in the table decides whether the number
 * or the text of a value counts. Values travel from the store into m_values and back, with flags
 * turned into "Y" or "N" and folder patterns expanded on the way. The first-start pass works on
 * the store alone, so it has to run before the load to have an effect on the values in memory. The
 * index of a TIFF compression option is resolved here too.
 */
#include "mero/services/options.h"

#include "platform/registry/registry.h"

#include "mero/services/path_utils.h"
#include "platform/mfc/archive.h"
#include "platform/registry/profile.h"
#include "platform/win/shell_folders.h"
#include "platform/win/stored_path.h"

#include <iterator>

// A copy of the "Hilfedatei" text. Setting that option changes only m_values, so the copy follows
// at the next load or save.
QString g_strHelpPath;
COptions g_Options;

IMPLEMENT_SERIAL(COptions, CObject, 1)

namespace {

// Section and option names together are the keys of the stored values. A renamed key no longer
// finds what a user has saved, and the load falls back to its default.
constexpr const char* kSection = "COptions";
constexpr const char* kExtensions = ".tif .jpg .doc .gif .pdf .htm .html .JPG .TIF";

// One option. Texts of the defaults may hold "{P}" (the program folder with
// its trailing "/"), "{D}" (the user's documents folder) and "{U}" (the
// program's folder in the user's data folder, $XDG_DATA_HOME/mero/, with
// its trailing "/"): what the user keeps (documents, recognised texts,
// templates, scripts, add-ons, projects) goes there, not into the program
// folder, which need not be the user's to write. A null
// first-start text means "not written at first start".
struct OptionInfo {
  // Must stand at the same position as its Opt enumerator, because the two are matched by index
  // alone.
  const char* name;
  COptions::Kind kind;
  // The built-in pair is what ResetDefaults copies into memory, without expanding any pattern.
  int builtin_number;
  const char* builtin_text;
  // The load pair stands in for a value the store lacks. The number serves options of kind Number;
  // flags and texts use load_text.
  int load_number;
  const char* load_text;  // flags: "Y"/"N"/"J"; texts: the default
  // The first-start pair goes to the store, not into memory. A flag takes its value from
  // first_text, so its first_number has no effect.
  int first_number;
  const char* first_text;
  bool is_path;  // a path: a Windows-form value from an older store is mapped
};

using K = COptions::Kind;

// The table in declared order. The temporary folder's defaults are empty:
// an empty value means the program's private temporary folder, so that no
// fixed name in a shared folder is ever used.
constexpr OptionInfo kOptions[COptions::kCount] = {
    {"immer_das_gesamte_Projekt_durchsuchen", K::Flag, 0, "", 0, "N", 0, "N", false},
    {"Datendatei_kompremieren", K::Flag, 1, "", 0, "J", 0, "Y", false},
    {"E_Mail_Adresse__zum_Senden_", K::Text, 0, "", 0, "", 0, "", false},
    {"Sprache", K::Number, 0, "", 0, "", 0, "", false},
    {"Layout_beim_Beenden_speichern", K::Flag, 1, "", 0, "J", 0, nullptr, false},
    {"Dezimaltrennzeichen", K::Text, 0, ",", 0, ",", 0, ",", false},
    {"Drag___Drop_erlauben", K::Flag, 0, "", 0, "N", 0, "N", false},
    {"nur_aktuelle_Ordner_anzeigen", K::Flag, 0, "", 0, "N", 0, "N", false},
    {"Scandatum_im_Kalender_anzeigen", K::Flag, 0, "", 0, "N", 0, "N", false},
    {"Hilfedatei", K::Text, 0, "", 0, "{P}mero.chm", 0, "{P}mero.chm", true},
    {"Programmverzeichnis", K::Text, 0, "", 0, "{P}", 0, "{p}", true},
    {"Dokumentenverzeichnis", K::Text, 0, "", 0, "", 0, "{U}Dokument", true},
    {"alternatives_Dokumentverzeichnis", K::Text, 0, "", 0, "", 0, "{D}", true},
    {"Vorlagen_Verzeichnis", K::Text, 0, "", 0, "", 0, "{U}Textvorlagen", true},
    {"Pfad_fur_temporare_Dateien", K::Text, 0, "", 0, "", 0, "", true},
    {"Scriptverzeichnis", K::Text, 0, "", 0, "{P}Script", 0, "{U}Script", true},
    {"Addon_Verzeichnis", K::Text, 0, "", 0, "{P}AddOn", 0, "{U}AddOn", true},
    {"Verzeichnis_Projekte", K::Text, 0, "", 0, "{P}Script", 0, "{U}Projekt", true},
    {"Eingangsverzeichnis", K::Text, 0, "", 0, "{P}Script", 0, "{D}/Scaneingang", true},
    {"Texterkennungs_Verzeichnis", K::Text, 0, "", 0, "", 0, "{U}texterkennung/", true},
    {"Beim_Erfassen_Datum_setzen", K::Flag, 0, "", 0, "N", 0, "Y", false},
    {"neue_Dokumente_vorne_einfugen", K::Flag, 0, "", 0, "N", 0, "Y", false},
    {"Beim_Offnen_neue_Dokumente_suchen", K::Flag, 0, "", 0, "N", 0, "Y", false},
    {"keine_Ruckfrage_beim__Loschen_mit_Bilddatei", K::Flag, 0, "", 0, "N", 0, "N", false},
    {"Enter_im_Verzeichnisbaum_ersetzt_Bilddatei", K::Flag, 0, "", 0, "N", 0, "N", false},
    {"Bearbeiter", K::Text, 0, "", 0, "", 0, "", false},
    {"Automatikverarbeitung_von_Grauwertbildern", K::Flag, 0, "", 0, "N", 0, "N", false},
    {"als_Schwarzweis_Bild_speichern", K::Flag, 0, "", 0, "N", 0, "N", false},
    {"Leere_Seiten_nicht_speichern", K::Flag, 0, "", 0, "N", 0, "Y", false},
    {"bei_parallelen_Ordner_Name_per_Dialog_erfassen", K::Flag, 0, "", 0, "N", 0, "N", false},
    {"Speichern_als", K::Number, 0, "", 0, "", 1, "", false},
    {"JPG_Qualitatsstufe", K::Number, 75, "", 75, "", 75, "", false},
    {"TIF_Kompression", K::Number, 0, "", 0, "", 0, "", false},
    {"Graustufen_Speichern_als", K::Number, 0, "", 0, "", 1, "", false},
    {"Graustufen_JPG_Qualitatsstufe", K::Number, 75, "", 75, "", 75, "", false},
    {"Graustufen_TIF_Kompression", K::Number, 0, "", 0, "", 2, "", false},
    {"Farbe_Speichern_als", K::Number, 0, "", 0, "", 0, "", false},
    {"Farbe_JPG_Qualitatsstufe", K::Number, 75, "", 75, "", 75, "", false},
    {"Farbe_TIF_Kompression", K::Number, 0, "", 0, "", 2, "", false},
    {"Erweiterungen", K::Text, 0, "", 0, "", 0, kExtensions, false},
    {"Erweiterungen_Schnellansicht", K::Text, 0, "", 0, "", 0, kExtensions, false},
    {"Schnellsuchedatei", K::Text, 0, "", 0, "", 0, "", true},
    {"Spalte_1", K::Number, 0, "", 0, "", 1, "", false},
    {"Spalte_2", K::Number, 0, "", 0, "", 2, "", false},
    {"Spalte_3", K::Number, 0, "", 0, "", 0, "", false},
};

// The program's folder in the user's data folder, with its trailing "/".
QString UserDataFolder() {
  return QString::fromStdString(GetShellFolder("AppData")) + QStringLiteral("/mero/");
}

// Fills in the folder patterns. With the program folder "/opt/mero/", "{P}mero.chm" becomes
// "/opt/mero/mero.chm", while the lower-case "{p}" gives "/opt/mero" without the slash. Text
// without a brace, such as "Y" or an extension list, comes back unchanged and no folder is looked
// up.
QString Expand(const char* pattern) {
  QString text = QString::fromUtf8(pattern);
  if (text.contains(u'{')) {
    const QString program = GetProgramFolderPath();
    QString bare = program;
    // A program folder of just "/" keeps its slash, since cutting it would leave an empty path.
    if (bare.size() > 1) bare.chop(1);
    text.replace(QStringLiteral("{P}"), program);
    text.replace(QStringLiteral("{p}"), bare);
    text.replace(QStringLiteral("{D}"), QString::fromStdString(GetShellFolder("Personal")));
    text.replace(QStringLiteral("{U}"), UserDataFolder());
  }
  return text;
}

}  // namespace

// The constructor fills in the built-in values only; the store is not read until LoadFromRegistry
// is called.
COptions::COptions() {
  ResetDefaults();
}
COptions::~COptions() = default;

const char* COptions::RegistryName(Opt option) {
  return kOptions[Index(option)].name;
}
COptions::Kind COptions::KindOf(Opt option) {
  return kOptions[Index(option)].kind;
}

// Puts the private folder in place of an empty temporary folder for the reader only. m_values
// stays empty, and the save, which reads m_values directly, therefore writes the empty text and
// not the path of the moment.
QString COptions::Text(Opt option) const {
  const QString& text = m_values[Index(option)].text;
  if (option == Opt::PfadFurTemporareDateien && text.isEmpty()) {
    return QString::fromStdString(GetPrivateTempFolder());
  }
  return text;
}

// Sets number and text of every option whatever its kind, so the unused half is defined as well.
// The store, the help path and the dialog pointer are left as they are.
void COptions::ResetDefaults() {
  for (int i = 0; i < kCount; ++i) {
    m_values[i].number = kOptions[i].builtin_number;
    m_values[i].text = QString::fromUtf8(kOptions[i].builtin_text);
  }
}

// The dialog function has to copy its values into this object before it answers 1, because the
// save follows at once.
int COptions::Edit(void* owner_window) {
  if (!m_pDialog) return 0;
  const int result = m_pDialog(*this, owner_window);
  if (result == 1) SaveToRegistry();
  return result;
}

// Replaces every value in memory, so changes that were not saved are lost.
void COptions::LoadFromRegistry() {
  for (int i = 0; i < kCount; ++i) {
    const OptionInfo& info = kOptions[i];
    Value& value = m_values[i];
    switch (info.kind) {
      case Kind::Flag: {
        const std::string text = GetProfileString(kSection, info.name, info.load_text);
        // The comparison is exact: "J", "Y", an empty text and even "n" give 1, and only "N" gives
        // 0. That is why the load defaults may use "J" while the save writes "Y".
        value.number = text != "N" ? 1 : 0;
        break;
      }
      case Kind::Number:
        value.number = GetProfileInt(kSection, info.name, info.load_number);
        break;
      case Kind::Text: {
        // Expanded before the lookup, so the default already holds real folders; a text that comes
        // from the store is not expanded.
        const QString fallback = Expand(info.load_text);
        QString text = QString::fromStdString(
            GetProfileString(kSection, info.name, fallback.toUtf8().constData()));
        if (info.is_path && IsWindowsFormPath(text.toStdString())) {
          // Changes the value in memory only. The store receives the mapped path with the next
          // save.
          text = QString::fromStdString(MapStoredPath(text.toStdString()));
        }
        if (static_cast<Opt>(i) == Opt::Erweiterungen ||
            static_cast<Opt>(i) == Opt::ErweiterungenSchnellansicht) {
          // The stored lists may hold line breaks as two visible characters, a backslash and a
          // letter. ".tif\r\n.jpg" written that way loses its \r and becomes two lines. The save
          // does not turn line feeds back into this form.
          text.remove(QStringLiteral("\\r"));
          text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        }
        value.text = text;
        break;
      }
    }
  }
  g_strHelpPath = m_values[Index(Opt::Hilfedatei)].text;
}

// Goes on after a failed write, so one bad value does not keep the others from being written.
bool COptions::SaveToRegistry() {
  bool ok = true;
  // All options in one write of the store.
  CRegistryBatch batch;
  for (int i = 0; i < kCount; ++i) {
    const OptionInfo& info = kOptions[i];
    const Value& value = m_values[i];
    switch (info.kind) {
      case Kind::Flag:
        // The write stands to the left of && so that it runs even when ok is already false; the
        // other way round, the first failure would skip the rest.
        ok = WriteProfileString(kSection, info.name, value.number ? "Y" : "N") && ok;
        break;
      case Kind::Number:
        ok = WriteProfileInt(kSection, info.name, value.number) && ok;
        break;
      case Kind::Text:
        ok = WriteProfileString(kSection, info.name, value.text.toUtf8().constData()) && ok;
        break;
    }
  }
  // The batch is closed before the answer is formed, since its own result counts towards success.
  // Close is on the left for the same reason as the writes above.
  ok = batch.Close() == ERROR_SUCCESS && ok;
  g_strHelpPath = m_values[Index(Opt::Hilfedatei)].text;
  return ok;
}

// A static pass over the table that leaves m_values alone. Values already in the store are kept,
// so a repeated call does not undo a user's settings.
void COptions::WriteFirstStartDefaults() {
  CRegistryBatch batch;
  for (const OptionInfo& info : kOptions) {
    // Skipped options stay absent from the store, and the load then uses its own default: for
    // "Layout_beim_Beenden_speichern" that is "J", read as 1.
    if (info.first_text == nullptr) continue;
    if (info.kind == Kind::Number) {
      // -99 is the marker for an absent number, so a stored -99 would count as absent and be
      // replaced. No option may use it as a real value.
      if (GetProfileInt(kSection, info.name, -99) == -99) {
        WriteProfileInt(kSection, info.name, info.first_number);
      }
    } else if (GetProfileString(kSection, info.name, "-99") == "-99") {
      // Flags come through here as well as texts. An empty first-start text is written too.
      WriteProfileString(kSection, info.name, Expand(info.first_text).toUtf8().constData());
    }
  }
}

namespace {

// The TIFF compressions of the scan settings by their index: the writer's
// name and the options dialog's label.
struct TifCompression {
  // The position in the table is the number kept in the options, so reordering the rows would
  // change the meaning of saved settings. Graustufen_TIF_Kompression starts with 2, which is
  // "packbit".
  const char* name;
  const char* label;
};
constexpr TifCompression kTifCompressions[] = {
    {"g4", "G4"},
    {"huffman", "Huffman"},
    {"packbit", "Packbit"},
    {"lzw", "LZW"},
    {"uncompressed", "nicht komprimiert"},
    {"lzw4", "LZW4"},
    {"lzw16", "LZW16"},
    {"packbit16", "packbit16"},
};
constexpr int kTifCompressionCount = static_cast<int>(std::size(kTifCompressions));

}  // namespace

// A list without a selection yields -1, which ends here as an empty text like any other index
// outside the table.
QString COptions::CompressionName(int index) {
  return index >= 0 && index < kTifCompressionCount
             ? QString::fromLatin1(kTifCompressions[index].name)
             : QString();
}

QString COptions::CompressionLabel(int index) {
  return index >= 0 && index < kTifCompressionCount
             ? QString::fromLatin1(kTifCompressions[index].label)
             : QString();
}

int COptions::CompressionCount() {
  return kTifCompressionCount;
}

// Case does not matter, as both sides are upper case. Being a substring test, it also accepts
// parts of entries: a list holding only ".html" lists a file with the extension htm.
bool COptions::ExtensionListed(const QString& extensions, const QString& path) {
  return extensions.toUpper().contains(GetExtensionUpper(path));
}

// The archive holds bare values without names or a count, so the order and kinds of the table are
// the format. Adding, moving or retyping an option makes existing data read into the wrong places.
// Flags travel as numbers here, not as "Y" and "N".
void COptions::Serialize(CArchive& ar) {
  for (int i = 0; i < kCount; ++i) {
    Value& value = m_values[i];
    if (ar.IsStoring()) {
      if (kOptions[i].kind == Kind::Text) {
        ar << value.text;
      } else {
        ar << static_cast<LONG>(value.number);
      }
    } else if (kOptions[i].kind == Kind::Text) {
      ar >> value.text;
    } else {
      // Read through a LONG because that is the type the storing branch writes; both branches must
      // use the same width.
      LONG n = 0;
      ar >> n;
      value.number = n;
    }
  }
}
