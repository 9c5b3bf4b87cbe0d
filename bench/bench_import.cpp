// The import run against Python's csv module: a delimited file of about
// 100 MB (rows of 10 fields in Windows-1252, quoted fields with separators
// and doubled quotes among them, written by csv.writer) imported by an
// import definition with 10 import fields, three of them through a rule
// (number range, sign, search text), into new documents of a folder;
// against csv.reader reading the same file and applying the same three
// rules in plain Python, keeping one dictionary of the 10 values per row.
// Prints the medians of three runs of each, the ratio ours / theirs, the
// peak memory (resident set) of both processes, ours beside the goal of at
// most twice the file, and what a document takes at our peak.
#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/data_note.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/tree_document.h"
#include "mero/import/import_classes.h"
#include "mero/import/import_definition.h"
#include "mero/import/import_field.h"
#include "mero/import/import_run.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/search_text_rule.h"
#include "mero/import/sign_rule.h"
#include "platform/mfc/archive.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// A folder stand-in: documents and import definitions.
class CBenchOrdner : public CPatternEntry {
  DECLARE_SERIAL(CBenchOrdner)

 public:
  enum List { kDokumente, kImporte };
  CBenchOrdner() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info() {
    static const CEntryClassInfo info = [] {
      CEntryClassInfo c(QStringLiteral("Bench_Ordner"), QStringLiteral("Ordner"),
                        RUNTIME_CLASS(CBenchOrdner));
      c.AddList(QStringLiteral("Dokumentendatei"), QStringLiteral("CDokumentendatei"));
      c.AddList(QStringLiteral("Import"), QStringLiteral("CImport_aus_Textdatei"));
      c.AddVersion(1, {StoreNote(), StoreList(kDokumente), StoreList(kImporte)});
      c.Finish();
      return c;
    }();
    return info;
  }
};
IMPLEMENT_SERIAL(CBenchOrdner, CPatternEntry, 1)

namespace {

constexpr int kRuns = 3;
// The file's size in MB; the first argument, when given, sets another.
constexpr qint64 kFileMegabytes = 100;

class CBenchDocument : public CTreeDocument {
 public:
  CBenchDocument() : m_root(std::make_unique<CBenchOrdner>()) { m_root->AttachToDocument(this); }
  CTreeEntry* GetRootEntry() override { return m_root.get(); }
  CBenchOrdner* Root() { return m_root.get(); }

 private:
  std::unique_ptr<CBenchOrdner> m_root;
};

CImport_Feld* AddField(CImport_aus_Textdatei* definition, const char* name, int column) {
  auto* field = new CImport_Feld;
  field->SetImportname(QString::fromUtf8(name));
  field->SetSpalte(column);
  field->AddChild(definition->ListRef(CImport_aus_Textdatei::kImportFeld), definition, FALSE);
  return field;
}

template <class R>
R* AddRule(CImport_Feld* field, R* rule) {
  rule->AddChild(field->ListRef(CImport_Feld::kRegeln), field, FALSE);
  return rule;
}

// The definition of the run: columns 1, 2 and 6 to 10 as they are, 3
// through a number range, 4 through a sign rule, 5 through a search text.
CImport_aus_Textdatei* MakeDefinition(CBenchOrdner* folder, const QString& path) {
  auto* definition = new CImport_aus_Textdatei;
  definition->AddChild(folder->ListRef(CBenchOrdner::kImporte), folder, FALSE);
  definition->SetDateiname(path);
  definition->SetKopfzeile(TRUE);
  AddField(definition, "Dateiname", 1);
  AddField(definition, "Bezeichnung", 2);
  auto* range = AddRule(AddField(definition, "Keywort", 0), new CNummernkreis);
  range->SetSpalte(3);
  range->SetMinNummer(1);
  range->SetMaxNummer(99999);
  range->SetAlternativtext(QStringLiteral("keine"));
  auto* sign = AddRule(AddField(definition, "Fläche", 0), new CVorzeichen);
  sign->SetSpalte(4);
  sign->SetBetragGroesser(TRUE);
  sign->SetBetragKleiner(TRUE);
  auto* search = AddRule(AddField(definition, "überprüft", 0), new CSuchtext);
  search->SetSpalte(5);
  search->SetSuchtext(QStringLiteral("Eilt"));
  search->SetGesuchtenTextUebernehmen(FALSE);
  search->SetAnderenTextUebernehmen(TRUE);
  search->SetWert(QStringLiteral("Ja"));
  search->SetAlternativtext(QStringLiteral("Nein"));
  AddField(definition, "Kommentar", 6);
  AddField(definition, "Zeit", 7);
  AddField(definition, "Texterkennungsdatei", 8);
  AddField(definition, "Überprüft von", 9);
  AddField(definition, "noch mal überprüfen", 10);
  return definition;
}

// The fields of the run's documents in the order of the definition, as the
// Python side digests them: each value followed by 0x1f, each document by a
// line feed, in UTF-8.
QByteArray DocumentsDigest(const CObArray* documents) {
  static const char* const kFields[] = {
      "Dateiname",     "Bezeichnung",        "Keywort", "Fläche",
      "überprüft",     "Kommentar",          "Zeit",    "Texterkennungsdatei",
      "Überprüft von", "noch mal überprüfen"};
  QCryptographicHash digest(QCryptographicHash::Md5);
  for (int i = 0; documents && i < documents->GetSize(); ++i) {
    const auto* document = static_cast<const CDokumentendatei*>(documents->GetAt(i));
    QByteArray line;
    for (const char* field : kFields) {
      line += document->GetFieldValue(QString::fromUtf8(field)).toUtf8();
      line += '\x1f';
    }
    line += '\n';
    digest.addData(line);
  }
  return digest.result().toHex();
}

// The characters of the documents' text fields (those the field block
// keeps as texts), on average a document.
double TextCharacters(const CObArray* documents) {
  static const char* const kTexts[] = {"Dateiname",    "Bezeichnung",         "Keywort",
                                       "Kommentar",    "Texterkennungsdatei", "Zeit",
                                       "Überprüft von"};
  double characters = 0;
  const int count = documents ? static_cast<int>(documents->GetSize()) : 0;
  for (int i = 0; i < count; ++i) {
    const auto* document = static_cast<const CDokumentendatei*>(documents->GetAt(i));
    for (const char* field : kTexts)
      characters += double(document->GetFieldValue(QString::fromUtf8(field)).size());
  }
  return count > 0 ? characters / count : 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The resident set now, in kB.
long ResidentKb() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool RunPython(const QString& script, const QStringList& args, QByteArray* out) {
  QProcess python;
  QStringList all{QStringLiteral("-c"), script};
  all << args;
  python.start(QString::fromStdString(bench::PeerPath("/usr/bin/python3")), all);
  if (!python.waitForFinished(1800000) || python.exitCode() != 0) {
    std::printf("python3 failed: %s\n", python.readAllStandardError().constData());
    return false;
  }
  if (out) *out = python.readAllStandardOutput();
  return true;
}

const char* kWriter = R"(
import csv, sys
target, size = sys.argv[1], int(sys.argv[2])
with open(target, 'w', newline='', encoding='cp1252') as f:
    w = csv.writer(f, delimiter=';', lineterminator='\r\n')
    w.writerow(['Datei', 'Titel', 'Nummer', 'Betrag', 'Hinweis', 'Notiz', 'Zeit', 'Text',
                'Bearbeiter', 'Prüfen'])
    i = 0
    while f.tell() < size:
        w.writerow(['scan%07d.tif' % i, 'Rechnung Müller %d' % i,
                    'Rechnung Nr. %d/2' % (i * 7 % 150000),
                    '%s%d,%d' % ('-' if i % 3 == 0 else '', i % 1000, i % 10),
                    'Eilt: Größe; Maß' if i % 5 == 0 else 'normal',
                    'sagt "ja" zu %d' % i, '12:%02d' % (i % 60), 'scan%07d.TXT' % i,
                    'Sachbearbeiter %d' % (i % 13), 'J' if i % 2 else 'N'])
        i += 1
)";

// The same three rules in plain Python, as the import's rules read them.
const char* kReader = R"(
import csv, hashlib, re, resource, sys, time
TOKEN = re.compile(r'[A-Za-zßäüöÄÜÖ_][A-Za-z0-9_]*|[0-9]+|\S')
NUMERIC = set('0123456789+-.,')
LEADING_INT = re.compile(r'\s*[+-]?\d+')
LEADING_FLOAT = re.compile(r'\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?')

def numeric(text):
    t = text.strip()
    return text != '' and all(c in NUMERIC for c in t) and t.count('.') <= 1

def number_range(text, low, high, alternative):
    for token in TOKEN.findall(text):
        while token and token[0] not in NUMERIC:
            token = token[1:]
        if not numeric(token):
            continue
        m = LEADING_INT.match(token)
        n = int(m.group()) if m else 0
        if low <= n <= high:
            return str(n)
    return alternative

def sign(text):
    if not numeric(text):
        return ''
    m = LEADING_FLOAT.match(text.replace(',', '.'))
    v = float(m.group()) if m else 0.0
    return ('%.4f' % abs(v)).replace('.', ',')

def search(text):
    return 'Ja' if 'Eilt' in text else 'Nein'

times = []
for run in range(int(sys.argv[2])):
    start = time.perf_counter()
    documents = []
    with open(sys.argv[1], newline='', encoding='cp1252') as f:
        rows = csv.reader(f, delimiter=';')
        next(rows)
        for r in rows:
            documents.append({'Dateiname': r[0], 'Bezeichnung': r[1],
                              'Keywort': number_range(r[2], 1, 99999, 'keine'),
                              'Fläche': sign(r[3]), 'überprüft': search(r[4]),
                              'Kommentar': r[5], 'Zeit': r[6], 'Texterkennungsdatei': r[7],
                              'Überprüft von': r[8], 'noch mal überprüfen': r[9]})
    times.append(time.perf_counter() - start)
    count = len(documents)
    if run + 1 < int(sys.argv[2]):
        del documents
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
# The documents' values, after the timing, as the documents show them (the
# yes/no field "noch mal überprüfen" as "Ja" or "Nein"): a field ends with
# 0x1f, a document with a line feed, in UTF-8.
digest = hashlib.md5()
for d in documents:
    values = list(d.values())
    values[9] = 'Ja' if values[9] == 'J' else 'Nein'
    digest.update(''.join(v + '\x1f' for v in values).encode('utf-8') + b'\n')
times.sort()
print(times[len(times) // 2], count, peak, digest.hexdigest())
)";

}  // namespace

int main(int argc, char** argv) {
  const qint64 megabytes =
      argc > 1 ? std::max<qint64>(1, QByteArray(argv[1]).toLongLong()) : kFileMegabytes;
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  RegisterImportClasses();
  CDokumentendatei::Info();
  const QString path = dir.filePath(QStringLiteral("liste.csv"));
  if (!RunPython(QString::fromUtf8(kWriter), {path, QString::number(megabytes * 1000 * 1000)},
                 nullptr))
    return 1;
  const qint64 bytes = QFileInfo(path).size();

  // Python first: a child started later would inherit this process's
  // peak memory as its own starting value.
  QByteArray answer;
  if (!RunPython(QString::fromUtf8(kReader), {path, QString::number(kRuns)}, &answer)) return 1;
  const QStringList parts = QString::fromUtf8(answer).trimmed().split(QLatin1Char(' '));
  std::vector<double> ourTimes;
  int rows = 0;
  QByteArray ourDigest;
  double characters = 0;
  const long before = ResidentKb();
  for (int run = 0; run < kRuns; ++run) {
    auto doc = std::make_unique<CBenchDocument>();
    CImport_aus_Textdatei* definition = MakeDefinition(doc->Root(), path);
    QElapsedTimer timer;
    timer.start();
    if (!definition->RunImport()) {
      std::printf("import failed\n");
      return 1;
    }
    ourTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    const CObArray* documents = doc->Root()->GetList(CBenchOrdner::kDokumente);
    rows = documents ? static_cast<int>(documents->GetSize()) : 0;
    if (run + 1 == kRuns) {
      ourDigest = DocumentsDigest(documents);
      characters = TextCharacters(documents);
    }
  }
  const long ourPeak = PeakKb();

  const double theirs = parts.value(0).toDouble();
  const double our = Median(ourTimes);
  std::printf("import of %.1f MB, %d rows of 10 fields, 3 rules (Python kept %d rows)\n",
              static_cast<double>(bytes) / 1e6, rows, parts.value(1).toInt());
  std::printf("  ours (import run into documents)   %8.3f s   peak %7ld MB\n", our, ourPeak / 1024);
  std::printf("  theirs (csv.reader + rules)        %8.3f s   peak %7ld MB\n", theirs,
              parts.value(2).toLong() / 1024);
  std::printf("  ratio ours / theirs                %8.2f\n", theirs > 0 ? our / theirs : 0.0);
  const double fileKb = static_cast<double>(bytes) / 1024;
  std::printf("  our peak / file size               %8.2f   (goal: at most 2 times the file)\n",
              fileKb > 0 ? static_cast<double>(ourPeak) / fileKb : 0.0);
  std::printf("  at our peak: %ld MB before the runs, %.0f bytes a document above it\n",
              before / 1024, rows > 0 ? static_cast<double>(ourPeak - before) * 1024 / rows : 0.0);
  // What a document holds: its texts in its field block (a byte a
  // character while they fit in Windows-1252's range, else UTF-16), the
  // entry itself, and its data note only once something asks for it (a new
  // document keeps its note folded into the entry).
  std::printf(
      "  a document's texts: %.0f characters (%.0f bytes as the file's bytes, %.0f as UTF-16); "
      "the entry %zu bytes, a data note %zu bytes once unfolded\n",
      characters, characters, 2 * characters, sizeof(CDokumentendatei), sizeof(CDataNote));
  // The same documents with the same values on both sides, or no result.
  if (rows != parts.value(1).toInt() || ourDigest != parts.value(3).toLatin1()) {
    std::printf("  the documents differ: ours %d (digest %s), Python %d (digest %s)\n", rows,
                ourDigest.constData(), parts.value(1).toInt(),
                parts.value(3).toLatin1().constData());
    return 1;
  }
  std::printf("  the documents' values are the same on both sides (digest %s)\n",
              ourDigest.constData());
  return 0;
}
