// Small serialisable classes and byte helpers shared by the tests of this
// folder.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/mfc/arrays.h"
#include "platform/mfc/datetime.h"
#include "platform/mfc/object.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <string>

// One LONG of data; counts its live instances so that tests see leaks and
// double deletions of objects the archive created.
class CTestItem : public CObject {
  DECLARE_SERIAL(CTestItem)

 public:
  CTestItem();
  explicit CTestItem(LONG value);
  ~CTestItem() override;
  void Serialize(CArchive& ar) override;

  static int s_live;
  LONG m_value = 0;
};

// A second class with a WORD of data.
class CTestOther : public CObject {
  DECLARE_SERIAL(CTestOther)

 public:
  void Serialize(CArchive& ar) override;
  WORD m_value = 0;
};

// Schema 2, versionable: schema 1 stored one LONG, schema 2 two. Records
// what GetObjectSchema answered on its first and second call.
class CVersioned : public CObject {
  DECLARE_SERIAL(CVersioned)

 public:
  void Serialize(CArchive& ar) override;
  LONG m_a = 0;
  LONG m_b = 0;
  UINT m_firstSchema = 0;
  UINT m_secondSchema = 0;
};

// A holder of most kinds of data: texts, numbers, an owned object array of
// CTestItem (a child list), a date-time, an embedded string array and a
// reference to one of its items (not owned).
class CTestDoc : public CObject {
  DECLARE_SERIAL(CTestDoc)

 public:
  CTestDoc();
  ~CTestDoc() override;
  void Serialize(CArchive& ar) override;

  static int s_live;
  QString m_title;
  LONG m_number = 0;
  CObArray* m_items = nullptr;
  COleDateTime m_date;
  CStringArray m_words;
  CTestItem* m_first = nullptr;
};

// Reads an owned item, then a LONG; -1 makes its Serialize fail as a
// class's own check of its data would.
class CFailing : public CObject {
  DECLARE_SERIAL(CFailing)

 public:
  ~CFailing() override;
  void Serialize(CArchive& ar) override;
  CTestItem* m_item = nullptr;
};

inline QByteArray Bytes(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out.append(static_cast<char>(b));
  return out;
}

inline QByteArray Ascii(const char* text) {
  return QByteArray(text);
}

// Readable form of bytes for test failures: "FF FE 00".
std::string Hex(const QByteArray& bytes);

// What a storing memory archive holds after the writer ran.
template <class Writer>
QByteArray Stored(Writer write) {
  CArchive ar = CArchive::ForStoring();
  write(ar);
  ar.Close();
  return ar.TakeData();
}
