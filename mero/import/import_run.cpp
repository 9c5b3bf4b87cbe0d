// The import run of CImport_aus_Textdatei: the program before it, the rows
// of the file into documents, the deletion of the file after it.
#include "mero/import/import_run.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/back_reference.h"
#include "mero/framework/hint.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/import/import_definition.h"
#include "mero/import/import_field.h"
#include "mero/services/error_window.h"
#include "mero/services/process_utils.h"
#include "mero/services/recognised_text_encoding.h"
#include "mero/services/run_guard.h"
#include "platform/mfc/exception.h"
#include "platform/ui/prompt.h"
#include "platform/win/codepage.h"
#include "platform/win/stored_path.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

namespace {

// Bytes read from the file at a time.
constexpr size_t kBlockSize = size_t{1} << 20;
// A field longer than this is not a field of an import file.
constexpr size_t kLongestField = size_t{64} << 20;
// Texts of a row stored into a document at once.
constexpr size_t kTextsAtOnce = 8;
// Rows between two looks at the popup.
constexpr int kRowsPerStep = 2048;
// Up to this many changed documents the views are told of each one; for
// more they refill at once.
constexpr int kSingleHints = 200;

void Report(const QString& text) {
  ReportError(QString(), text, FALSE);
}

// One run at a time: a second "&Importieren" while the program runs (the
// windows stay alive) must not import the same file again.
bool g_bRunning = false;

// Notices when an entry it watches is destroyed (while the windows were
// kept alive, the user may have deleted it or closed its project).
class CEntryWatch : public CEntryBackRefList {
 public:
  void Watch(CTreeEntry* entry) { entry->GetBackRefList().Register(entry, this, 0); }
  void Unlink(const void* /*first*/, LPARAM /*second*/) override { m_bGone = true; }
  bool IsGone() const { return m_bGone; }

 private:
  bool m_bGone = false;
};

// A date as "2024-03-05" (or "2024-3-5"), also with a time of day after
// "T" or a blank, which the date field does not keep; the user's date
// input rule would read it as day 2024.
bool ReadIsoDate(const QString& text, COleDateTime& date) {
  static const QRegularExpression kIso(QStringLiteral(
      "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ]\\d{2}:\\d{2}(?::\\d{2}(?:[.,]\\d+)?)?)?\\s*$"));
  if (text.size() < 8 || text.size() > 40 || !text.contains(QLatin1Char('-'))) return false;
  const QRegularExpressionMatch match = kIso.match(text);
  if (!match.hasMatch()) return false;
  const COleDateTime day(match.captured(1).toInt(), match.captured(2).toInt(),
                         match.captured(3).toInt(), 0, 0, 0);
  if (day.GetStatus() != COleDateTime::valid) return false;
  date = day;
  return true;
}

// "1.234,50" as "1234,50": points between groups of three digits before a
// decimal comma, which the number rule would take for the decimal point,
// are removed. Any other text stays as it is.
void RemoveThousandsPoints(QString& text) {
  static const QRegularExpression kGrouped(
      QStringLiteral("^\\s*[-+]?\\d{1,3}(?:\\.\\d{3})+,\\d*\\s*$"));
  if (!text.contains(QLatin1Char('.')) || !text.contains(QLatin1Char(','))) return;
  if (kGrouped.match(text).hasMatch()) text.remove(QLatin1Char('.'));
}

QString ResolvedPath(const QString& stored) {
  const QString path = stored.trimmed();
  if (IsWindowsFormPath(path.toStdString()))
    return QString::fromStdString(MapStoredPath(path.toStdString()));
  return path;
}

}  // namespace

// --- Reading the rows --------------------------------------------------------

CDelimitedReader::CDelimitedReader(QChar separator) {
  for (int b = 0; b < 256; ++b)
    m_decode[size_t(b)] = Cp1252ToUnicode(static_cast<unsigned char>(b));
  unsigned char byte = 0;
  if (separator != QChar(0) && UnicodeToCp1252(separator.unicode(), byte) && byte != '"' &&
      byte != '\r' && byte != '\n') {
    m_bHasSeparator = true;
    m_cSeparator = static_cast<char>(byte);
    m_special[byte] = 1;
  }
  m_special[static_cast<unsigned char>('"')] = 1;
  m_special[static_cast<unsigned char>('\r')] = 1;
  m_special[static_cast<unsigned char>('\n')] = 1;
}

bool CDelimitedReader::Open(const QString& path, QString* error) {
  m_file.setFileName(path);
  if (!m_file.open(QIODevice::ReadOnly)) {
    if (error) *error = m_file.errorString();
    return false;
  }
  m_nSize = m_file.size();
  const QByteArray mark = m_file.peek(2);
  if (mark == QByteArrayLiteral("\xFF\xFE") || mark == QByteArrayLiteral("\xFE\xFF")) {
    if (!ConvertUtf16(mark[0] == '\xFF')) {
      if (error) *error = m_strError;
      return false;
    }
  }
  // A block, or the whole of a smaller file (one read more tells its end).
  m_buffer.resize(static_cast<size_t>(std::clamp<qint64>(m_nSize + 1, 1, qint64{kBlockSize})));
  if (!Fill()) return m_strError.isEmpty();
  // A byte order mark says UTF-8 whatever follows.
  if (m_nEnd >= 3 && std::memcmp(m_buffer.data(), "\xEF\xBB\xBF", 3) == 0) {
    UseUtf8();
    m_nPos = 3;
  }
  return true;
}

void CDelimitedReader::UseUtf8() {
  m_bUtf8 = true;
  m_bEncodingKnown = true;
  // Only a separator of one byte splits UTF-8 lines.
  if (static_cast<unsigned char>(m_cSeparator) >= 0x80 && m_bHasSeparator) {
    m_special[static_cast<unsigned char>(m_cSeparator)] = 0;
    m_bHasSeparator = false;
  }
}

void CDelimitedReader::DecideEncoding() {
  if (m_bEncodingKnown) return;
  const auto* data = reinterpret_cast<const unsigned char*>(m_buffer.data());
  size_t first = 0;
  while (first < m_nEnd && data[first] < 0x80) ++first;
  if (first == m_nEnd) return;
  // A sequence cut by the end of the block goes on in the next one, unless
  // the file ends here.
  const bool more =
      m_nEnd == m_buffer.size() || m_nConsumed + static_cast<qint64>(m_nEnd) < m_nSize;
  if (IsUtf8Text(std::string_view(m_buffer.data() + first, m_nEnd - first), more))
    UseUtf8();
  else
    m_bEncodingKnown = true;
}

bool CDelimitedReader::ConvertUtf16(bool littleEndian) {
  QByteArray bytes = m_file.readAll();
  if (m_file.error() != QFileDevice::NoError) {
    m_strError = m_file.errorString();
    return false;
  }
  m_file.close();
  QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                         QStringDecoder::Flag::Stateless);
  QString text = decoder(QByteArrayView(bytes).sliced(2));
  // The file's bytes go before their UTF-8 form is made.
  bytes = QByteArray();
  m_converted = text.toUtf8();
  m_nSize = m_converted.size();
  m_bConverted = true;
  UseUtf8();
  return true;
}

bool CDelimitedReader::Fill() {
  m_nConsumed += static_cast<qint64>(m_nEnd);
  m_nPos = 0;
  m_nEnd = 0;
  if (m_bEof) return false;
  qint64 read = 0;
  if (m_bConverted) {
    read = std::min<qint64>(static_cast<qint64>(m_buffer.size()),
                            m_converted.size() - m_nConvertedRead);
    std::memcpy(m_buffer.data(), m_converted.constData() + m_nConvertedRead, size_t(read));
    m_nConvertedRead += read;
  } else {
    read = m_file.read(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
  }
  if (read < 0) {
    m_strError = m_file.errorString();
    m_bEof = true;
    return false;
  }
  if (read == 0) {
    m_bEof = true;
    return false;
  }
  m_nEnd = static_cast<size_t>(read);
  DecideEncoding();
  return true;
}

QString CDelimitedReader::Decode(const char* bytes, size_t length) const {
  if (m_bUtf8) return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
  QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
  QChar* out = text.data();
  for (size_t i = 0; i < length; ++i)
    out[i] = QChar(m_decode[static_cast<unsigned char>(bytes[i])]);
  return text;
}

void CDelimitedReader::EndField(QStringList& fields, qsizetype& count) {
  QString text = Decode(m_field.data(), m_field.size());
  if (count < fields.size())
    fields[count] = std::move(text);
  else
    fields.append(std::move(text));
  ++count;
  m_field.clear();
}

bool CDelimitedReader::ReadRow(QStringList& fields) {
  qsizetype count = 0;
  bool quoted = false;
  bool pendingQuote = false;  // a quote inside quotes: closing, or the first of two
  bool content = false;
  int quoteLine = 0;  // where the open quote began
  const qint64 rowStart = m_nConsumed + static_cast<qint64>(m_nPos);
  m_field.clear();
  for (;;) {
    if (m_nLongestRow > 0 && m_nConsumed + static_cast<qint64>(m_nPos) - rowStart > m_nLongestRow) {
      m_strError =
          QStringLiteral("Eine Zeile der Datei ist länger als %1 Bytes.").arg(m_nLongestRow);
      return false;
    }
    if (m_nPos == m_nEnd && !Fill()) {
      if (!m_strError.isEmpty()) return false;
      if (quoted && !pendingQuote) {
        // As a strict reader does: a quote that never closes would take
        // the rest of the file into one field.
        m_strError = QStringLiteral("Das Anführungszeichen in Zeile %1 wird nicht geschlossen.")
                         .arg(quoteLine);
        return false;
      }
      if (!content && count == 0 && m_field.empty()) return false;
      EndField(fields, count);
      fields.resize(count);
      return true;
    }
    const char* data = m_buffer.data();
    if (m_bSkipLineFeed) {
      m_bSkipLineFeed = false;
      if (data[m_nPos] == '\n') {
        ++m_nPos;
        continue;
      }
    }
    if (pendingQuote) {
      pendingQuote = false;
      if (data[m_nPos] == '"') {
        m_field += '"';
        ++m_nPos;
        continue;
      }
      quoted = false;
    }
    if (m_field.size() > kLongestField) {
      m_strError = QStringLiteral("Ein Feld der Datei ist länger als %1 Zeichen.")
                       .arg(static_cast<qulonglong>(kLongestField));
      return false;
    }
    if (quoted) {
      const void* quote = std::memchr(data + m_nPos, '"', m_nEnd - m_nPos);
      const size_t stop =
          quote ? static_cast<size_t>(static_cast<const char*>(quote) - data) : m_nEnd;
      m_field.append(data + m_nPos, stop - m_nPos);
      for (size_t i = m_nPos; i < stop; ++i)
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= stop || data[i + 1] != '\n')))
          ++m_nLine;
      m_nPos = stop;
      if (quote) {
        ++m_nPos;
        pendingQuote = true;
      }
      continue;
    }
    size_t stop = m_nPos;
    while (stop < m_nEnd && !m_special[static_cast<unsigned char>(data[stop])]) ++stop;
    if (stop > m_nPos) {
      m_field.append(data + m_nPos, stop - m_nPos);
      content = true;
      m_nPos = stop;
      continue;
    }
    const char c = data[m_nPos++];
    if (m_bHasSeparator && c == m_cSeparator) {
      EndField(fields, count);
      content = true;
    } else if (c == '"') {
      content = true;
      if (m_field.empty()) {
        quoted = true;
        quoteLine = m_nLine;
      } else
        m_field += '"';
    } else {  // CR or LF
      if (c == '\r') m_bSkipLineFeed = true;
      ++m_nLine;
      if (!content) continue;  // an empty line
      EndField(fields, count);
      fields.resize(count);
      return true;
    }
  }
}

// --- Documents by key -----------------------------------------------------------

QAnyStringView CImportRun::CKeyIndex::KeyText(size_t key) const {
  const size_t unit = m_bWide ? 2 : 1;
  const size_t start = m_keys[key].start;
  const size_t end = key + 1 < m_keys.size() ? m_keys[key + 1].start : m_chars.size() / unit;
  const auto length = static_cast<qsizetype>(end - start);
  if (m_bWide)
    return QStringView(reinterpret_cast<const char16_t*>(m_chars.data()) + start, length);
  return QLatin1StringView(reinterpret_cast<const char*>(m_chars.data()) + start, length);
}

CDokumentendatei* CImportRun::CKeyIndex::Find(const QString& key) const {
  if (m_slots.empty()) return nullptr;
  const auto hash = static_cast<std::uint32_t>(qHash(key));
  const size_t mask = m_slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = m_slots[i];
    if (!slot.key) return nullptr;
    if (slot.hash == hash && QAnyStringView::equal(KeyText(slot.key - 1), key))
      return m_keys[slot.key - 1].document;
  }
}

void CImportRun::CKeyIndex::Widen() {
  std::vector<unsigned char> wide(m_chars.size() * 2);
  for (size_t i = 0; i < m_chars.size(); ++i) {
    const char16_t c = m_chars[i];
    std::memcpy(wide.data() + i * 2, &c, sizeof c);
  }
  m_chars.swap(wide);
  m_bWide = true;
}

void CImportRun::CKeyIndex::Insert(const QString& key, CDokumentendatei* document) {
  if ((m_keys.size() + 1) * 4 > m_slots.size() * 3) Grow();
  const auto hash = static_cast<std::uint32_t>(qHash(key));
  const auto* chars = reinterpret_cast<const char16_t*>(key.constData());
  const auto length = static_cast<size_t>(key.size());
  if (!m_bWide && !std::all_of(chars, chars + length, [](char16_t c) { return c < 0x100; }))
    Widen();
  const size_t at = m_chars.size();
  if (m_bWide) {
    m_keys.push_back({document, at / 2});
    m_chars.resize(at + length * 2);
    std::memcpy(m_chars.data() + at, chars, length * 2);
  } else {
    m_keys.push_back({document, at});
    m_chars.resize(at + length);
    for (size_t i = 0; i < length; ++i) m_chars[at + i] = static_cast<unsigned char>(chars[i]);
  }
  const size_t mask = m_slots.size() - 1;
  size_t i = hash & mask;
  while (m_slots[i].key) i = (i + 1) & mask;
  m_slots[i] = {hash, static_cast<std::uint32_t>(m_keys.size())};
}

void CImportRun::CKeyIndex::Grow() {
  std::vector<Slot> old(std::max<size_t>(64, m_slots.size() * 2));
  old.swap(m_slots);
  const size_t mask = m_slots.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.key) continue;
    size_t i = slot.hash & mask;
    while (m_slots[i].key) i = (i + 1) & mask;
    m_slots[i] = slot;
  }
}

void CImportRun::CKeyIndex::Reserve(size_t count) {
  m_keys.reserve(count);
  while (count * 4 > m_slots.size() * 3) Grow();
}

void CImportRun::CKeyIndex::Clear() {
  std::vector<Slot>().swap(m_slots);
  std::vector<Key>().swap(m_keys);
  std::vector<unsigned char>().swap(m_chars);
  m_bWide = false;
}

// --- One run -------------------------------------------------------------------

CImportRun::CImportRun(CImport_aus_Textdatei* definition) : m_pDefinition(definition) {
  if (CObArray* list = definition ? definition->GetFieldList() : nullptr)
    for (CObject* object : *list)
      if (auto* field = dynamic_cast<CImport_Feld*>(object)) m_fields.push_back(field);
  for (CImport_Feld* field : m_fields) m_names.push_back(field->GetImportname().trimmed());
  for (size_t i = 0; i < m_names.size() && m_nKeyField < 0; ++i)
    if (m_names[i] == QLatin1String("Dateiname")) {
      m_nKeyField = static_cast<int>(i);
      m_bKeyIsFileName = true;
    }
  for (size_t i = 0; i < m_names.size() && m_nKeyField < 0; ++i)
    if (m_names[i] == QLatin1String("Bezeichnung")) m_nKeyField = static_cast<int>(i);
  ResolveTargets();
}

CImportRun::~CImportRun() {
  for (CDokumentendatei* document : m_created) delete document;
}

CTreeEntry* CImportRun::FindDocumentFolder(CTreeEntry* definition) {
  for (CTreeEntry* entry = definition ? definition->GetParent() : nullptr; entry;
       entry = entry->GetParent())
    // A document's own list of that name holds its sequel pages.
    if (!dynamic_cast<CDokumentendatei*>(entry) &&
        entry->GetChildList(QStringLiteral("Dokumentendatei")))
      return entry;
  return nullptr;
}

void CImportRun::ResolveTargets() {
  const CEntryClassInfo& documentClass = CDokumentendatei::Info();
  for (const QString& name : m_names) {
    const int field = name.isEmpty() ? -1 : documentClass.FindField(name);
    const CFieldDef* def = field >= 0 ? &documentClass.GetFields()[size_t(field)] : nullptr;
    if (!def || !(def->flags & kFieldByName)) {
      m_targets.push_back(Target::None);
      if (!name.isEmpty() && !m_unknownNames.contains(name)) m_unknownNames << name;
    } else {
      m_targets.push_back(def->kind == FieldKind::Text     ? Target::Text
                          : def->kind == FieldKind::Date   ? Target::Date
                          : def->kind == FieldKind::Double ? Target::Number
                                                           : Target::ByName);
    }
    m_targetFields.push_back(field);
  }
}

void CImportRun::Fill(CDokumentendatei& document, std::vector<QString>& values) const {
  // The texts go into the document together (one block of values for a
  // new document), a field named twice taking the later value.
  std::pair<int, QStringView> texts[kTextsAtOnce];
  size_t textCount = 0;
  for (size_t f = 0; f < values.size(); ++f) {
    switch (m_targets[f]) {
      case Target::Text:
        if (textCount == kTextsAtOnce) {
          document.SetTextFields(std::span(texts, textCount));
          textCount = 0;
        }
        texts[textCount++] = {m_targetFields[f], values[f]};
        break;
      case Target::Date: {
        COleDateTime date;
        if (ReadIsoDate(values[f], date))
          document.SetDateField(m_targetFields[f], date);
        else
          document.SetFieldValue(m_names[f], values[f]);
        break;
      }
      case Target::Number:
        RemoveThousandsPoints(values[f]);
        document.SetFieldValue(m_names[f], values[f]);
        break;
      case Target::ByName:
        document.SetFieldValue(m_names[f], values[f]);
        break;
      case Target::None:
        break;
    }
  }
  if (textCount > 0) document.SetTextFields(std::span(texts, textCount));
}

void CImportRun::TakeRow(std::vector<QString>& values) {
  ++m_nRows;
  QString key;
  CDokumentendatei* target = nullptr;
  if (m_nKeyField >= 0) {
    const QString& value = values[size_t(m_nKeyField)];
    key = m_bKeyIsFileName ? value.toUpper() : value;
    if (!key.isEmpty()) target = m_byKey.Find(key);
  }
  if (target && target->GetParent()) {
    // A document of the folder changes only when the whole file was read.
    m_updates.push_back({target, values});
    return;
  }
  if (!target) {
    target = new CDokumentendatei;
    m_created.push_back(target);
    if (!key.isEmpty()) m_byKey.Insert(key, target);
  }
  Fill(*target, values);
}

bool CImportRun::Run(const QString& path, IProgressPopup* popup,
                     const std::function<bool()>& abandoned) {
  if (!m_pFolder && m_pDefinition) m_pFolder = FindDocumentFolder(m_pDefinition);
  if (!m_pFolder) {
    m_strError = QStringLiteral("Über dem Import steht kein Ordner, der Dokumente aufnimmt.");
    return false;
  }
  if (m_nKeyField >= 0)
    if (CObArray* list = m_pFolder->GetChildList(QStringLiteral("Dokumentendatei"))) {
      m_byKey.Reserve(static_cast<size_t>(list->GetSize()));
      for (CObject* object : *list)
        if (auto* existing = dynamic_cast<CDokumentendatei*>(object)) {
          const QString key =
              m_bKeyIsFileName ? existing->GetDateiname().toUpper() : existing->GetBezeichnung();
          if (!key.isEmpty() && !m_byKey.Find(key)) m_byKey.Insert(key, existing);
        }
    }
  const bool read = ReadRows(path, popup, abandoned);
  // The keys are done with: their memory goes back before the documents
  // get their notes.
  m_byKey.Clear();
  if (!read) return false;
  Commit();
  return true;
}

bool CImportRun::ReadRows(const QString& path, IProgressPopup* popup,
                          const std::function<bool()>& abandoned) {
  CDelimitedReader reader(m_pDefinition->GetSeparator());
  QString error;
  if (!reader.Open(path, &error)) {
    m_strError =
        QStringLiteral("Die Importdatei %1 kann nicht gelesen werden: %2").arg(path, error);
    return false;
  }
  if (popup) {
    popup->SetRange(0, 1000, 1);
    popup->SetText(path);
    popup->ShowIfHidden();
  }
  const qint64 size = reader.GetSize();
  CEventPump pump(100);
  QStringList row;
  std::vector<QString> values(m_fields.size());
  bool header = m_pDefinition->GetKopfzeile() != FALSE;
  int sinceStep = 0;
  const auto stopped = [&] {
    if (!popup) return false;
    m_bCancelled = popup->IsCancelled() || (abandoned && abandoned());
    return m_bCancelled;
  };
  while (reader.ReadRow(row)) {
    if (header) {
      header = false;
      continue;
    }
    for (size_t f = 0; f < m_fields.size(); ++f) values[f] = m_fields[f]->Evaluate(row);
    TakeRow(values);
    if (++sinceStep < kRowsPerStep) continue;
    sinceStep = 0;
    if (popup) {
      popup->SetPos(size > 0 ? static_cast<int>(reader.GetPosition() * 1000 / size) : 0);
      pump.Maybe();
      if (stopped()) return false;
    }
  }
  if (!reader.GetError().isEmpty()) {
    m_strError = QStringLiteral("Die Importdatei %1 kann nicht gelesen werden: %2")
                     .arg(path, reader.GetError());
    return false;
  }
  if (popup) {
    popup->SetPos(1000);
    if (stopped()) return false;
  }
  return true;
}

void CImportRun::Commit() {
  CTreeDocument* document = m_pFolder->GetDocument();
  CObArray* list = m_pFolder->GetChildList(QStringLiteral("Dokumentendatei"));
  // Into the list in file order, at its top or its end. From here on the
  // list holds them, and the run's own list goes before the documents get
  // their notes.
  const auto created = static_cast<qsizetype>(m_created.size());
  const qsizetype at = m_pDefinition->GetObenEinfuegen() ? 0 : list->GetSize();
  if (created > 0) {
    list->InsertAt(at, nullptr, created);
    for (qsizetype i = 0; i < created; ++i) list->SetAt(at + i, m_created[size_t(i)]);
  }
  std::vector<CDokumentendatei*>().swap(m_created);
  const auto createdAt = [&](qsizetype i) {
    return static_cast<CDokumentendatei*>(list->GetAt(at + i));
  };
  // The id map grows once for all of them, not step by step.
  if (document && created > 0) document->ReserveEntries(static_cast<size_t>(created));
  for (qsizetype i = 0; i < created; ++i) {
    CDokumentendatei* entry = createdAt(i);
    entry->AttachToDocument(document);
    entry->SetParent(m_pFolder);
    entry->SetOwnerArray(list);
    entry->SetFlags(CTreeEntry::kFlagChanged);
    entry->OnNewEntry();
  }
  std::vector<CDokumentendatei*> updated;
  for (Update& update : m_updates) {
    Fill(*update.document, update.values);
    update.document->SetFlags(CTreeEntry::kFlagChanged);
    updated.push_back(update.document);
  }
  m_updates.clear();
  // A document updated by several rows counts once.
  std::sort(updated.begin(), updated.end());
  updated.erase(std::unique(updated.begin(), updated.end()), updated.end());
  m_nCreated = static_cast<int>(created);
  m_nUpdated = static_cast<int>(updated.size());
  if (created == 0 && updated.empty()) return;

  if (CTreeDocument* root = m_pFolder->GetRootDocument()) {
    if (m_nCreated + m_nUpdated > kSingleHints) {
      root->UpdateAllViews(nullptr, kHintRootReplaced, nullptr);
    } else {
      for (qsizetype i = 0; i < created; ++i) {
        CDokumentendatei* entry = createdAt(i);
        if (CTreeEntry* sibling = m_pFolder->GetPrecedingVisibleChild(entry)) {
          CHintInsertAfter hint(m_pFolder, sibling, entry);
          hint.SetSelect(FALSE);
          root->UpdateAllViews(nullptr, kHintInsertAfter, &hint);
        } else {
          CHintInsertFirst hint(m_pFolder, entry);
          hint.SetSelect(FALSE);
          root->UpdateAllViews(nullptr, kHintInsertFirst, &hint);
        }
      }
      for (CDokumentendatei* entry : updated) {
        CHintEntryChanged hint(entry);
        root->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
      }
    }
    root->SetModifiedFlag(TRUE);
  }
  // The folder learns its new file names and writes its folder file.
  CTreeEntry* any = created == 0 ? updated.front() : createdAt(0);
  CRebuildNameMapRequest names;
  any->HandleRequestUp(&names);
  CContentChangedRequest changed;
  any->HandleRequestUp(&changed);
}

// --- The command -----------------------------------------------------------------

BOOL CImport_aus_Textdatei::RunImport() {
  const CRunGuard guard(g_bRunning);
  if (!guard.Owns()) {
    Report(QStringLiteral("Es läuft bereits ein Import."));
    return FALSE;
  }
  const QString path = ResolvedPath(GetDateiname());
  if (path.isEmpty()) {
    Report(QStringLiteral("Für diesen Import ist keine Datei angegeben."));
    return FALSE;
  }
  CTreeEntry* folder = CImportRun::FindDocumentFolder(this);
  if (!folder) {
    Report(
        QStringLiteral("Über dem Import %1 steht kein Ordner, der Dokumente aufnimmt.").arg(path));
    return FALSE;
  }
  const QStringList argv = GetProgrammStarten() ? GetProgramArguments() : QStringList();
  const bool deleteFile = GetDateiLoeschen() != FALSE;
  const bool wait = GetWarten() != FALSE;
  // What the user confirms: the program with its arguments, whether the run
  // waits for it, and the file that is deleted.
  const QString command = QStringLiteral("%1\n%2\n%3")
                              .arg(argv.join(QChar(0)), wait ? QStringLiteral("1") : QString(),
                                   deleteFile ? QFileInfo(path).absoluteFilePath() : QString());
  if ((!argv.isEmpty() || deleteFile) && CameFromFile() && command != GetConfirmedCommand()) {
    QString question;
    if (!argv.isEmpty())
      question += QStringLiteral("Vor dem Import soll dieses Programm gestartet werden:\n\n%1\n\n")
                      .arg(ShownCommandLine(argv));
    if (deleteFile)
      question +=
          QStringLiteral("Nach dem Import soll die Datei %1 gelöscht werden.\n\n").arg(path);
    question += QStringLiteral("Soll der Import so ausgeführt werden?");
    if (!ui::AskYesNoCautiously(question)) return FALSE;
    SetConfirmedCommand(command);
  }

  CEntryWatch watch;
  watch.Watch(this);
  watch.Watch(folder);
  if (!argv.isEmpty()) {
    CProcessRunner runner;
    if (!runner.Start(argv)) {
      Report(QStringLiteral("Das Programm %1 konnte nicht gestartet werden (Fehler %2).")
                 .arg(argv.first())
                 .arg(runner.GetLastErrorCode()));
      return FALSE;
    }
    if (wait) {
      runner.WaitForEnd();
      // While the windows were kept alive, the definition or its folder
      // may have gone.
      if (watch.IsGone()) return FALSE;
      if (runner.GetExitCode() != 0) {
        Report(QStringLiteral("Das Programm %1 endete mit dem Fehlercode %2; die Datei %3 wurde "
                              "nicht importiert.")
                   .arg(argv.first())
                   .arg(runner.GetExitCode())
                   .arg(path));
        return FALSE;
      }
    }
  }

  // The run works on a copy of the import fields: the popup keeps the
  // windows alive, and the fields may be edited meanwhile.
  std::unique_ptr<CTreeEntry> copy(Clone());
  auto* fields = dynamic_cast<CImport_aus_Textdatei*>(copy.get());
  if (!fields) {
    Report(QStringLiteral("Der Import %1 kann nicht ausgeführt werden.").arg(path));
    return FALSE;
  }
  CImportRun run(fields);
  run.SetFolder(folder);
  std::unique_ptr<IProgressPopup> popup = CreateProgressPopup(QStringLiteral("Import"));
  const bool done = run.Run(path, popup.get(), [&watch] { return watch.IsGone(); });
  popup.reset();
  if (watch.IsGone()) return FALSE;
  if (!done) {
    if (!run.IsCancelled()) Report(run.GetError());
    return FALSE;
  }
  if (!run.GetUnknownNames().isEmpty())
    Report(QStringLiteral("Dokumente haben diese Felder nicht; ihre Werte wurden nicht "
                          "übernommen: %1")
               .arg(run.GetUnknownNames().join(QStringLiteral(", "))));
  if (deleteFile && QFileInfo::exists(path) && !QFile::remove(path))
    Report(QStringLiteral("Die Importdatei %1 konnte nicht gelöscht werden.").arg(path));
  return TRUE;
}
