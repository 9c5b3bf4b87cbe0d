// Record bytes written by hand, for the tests of the stored forms: the
// framework's object-archive rules spelled out once (little-endian numbers,
// short strings, class tags that share one index with the objects), so that
// a test states a record field by field and never takes its expected bytes
// from the code it tests.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

class CRecordBytes {
 public:
  CRecordBytes& Byte(int v) {
    m_bytes.append(static_cast<char>(v & 0xFF));
    return *this;
  }
  CRecordBytes& Word(int v) { return Byte(v).Byte(v >> 8); }
  CRecordBytes& Int(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return Byte(int(u)).Byte(int(u >> 8)).Byte(int(u >> 16)).Byte(int(u >> 24));
  }
  CRecordBytes& Double(double v) {
    char raw[8];
    std::memcpy(raw, &v, 8);
    m_bytes.append(raw, 8);
    return *this;
  }
  // A text shorter than 255 characters, each a Windows-1252 byte (the
  // tests use ASCII and the Latin-1 letters, which are the same bytes).
  CRecordBytes& Text(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    Byte(int(bytes.size()));
    m_bytes.append(bytes);
    return *this;
  }
  // Status 0 (valid) and the day number.
  CRecordBytes& Date(double day) { return Int(0).Double(day); }
  // The tag of a new object: its class is new (0xFFFF, schema, name) or
  // known (0x8000 | its index); the class takes an index when new, the
  // object always takes the next one.
  CRecordBytes& Object(const std::string& className, int schema) {
    auto it = m_classes.find(className);
    if (it == m_classes.end()) {
      Word(0xFFFF).Word(schema).Word(int(className.size()));
      m_bytes.append(className.data(), qsizetype(className.size()));
      m_classes[className] = m_nextIndex++;
    } else {
      Word(0x8000 | it->second);
    }
    ++m_nextIndex;
    return *this;
  }
  CRecordBytes& Null() { return Word(0); }
  // A data note of version 1 with the id, value 0, no text and all four
  // stamps on the day given.
  CRecordBytes& Note(int id, double stamp, const QString& typeText) {
    Object("CDataNote", 1).Int(1).Int(id).Int(0).Text(QString());
    for (int i = 0; i < 4; ++i) Date(stamp);
    return Text(typeText);
  }
  // An object array with count elements to follow.
  CRecordBytes& List(int count) { return Object("CObArray", 0).Word(count); }
  CRecordBytes& Raw(const QByteArray& bytes) {
    m_bytes.append(bytes);
    return *this;
  }

  const QByteArray& Bytes() const { return m_bytes; }

 private:
  QByteArray m_bytes;
  std::map<std::string, int> m_classes;
  int m_nextIndex = 1;
};
