/*
 * Supplies serialisable classes for archive tests and a hex dump of bytes. Each Serialize loads
 * its fields in the order it stores them, and the two must be changed together. CTestItem and
 * CTestDoc count their live objects, so a test can tell whether a load left any behind.
 */
#include "platform/mfc/object_test_support.h"

IMPLEMENT_SERIAL(CTestItem, CObject, 1)
IMPLEMENT_SERIAL(CTestOther, CObject, 3)
IMPLEMENT_SERIAL(CVersioned, CObject, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_SERIAL(CTestDoc, CObject, 1)
IMPLEMENT_SERIAL(CFailing, CObject, 1)

int CTestItem::s_live = 0;
int CTestDoc::s_live = 0;

CTestItem::CTestItem() {
  ++s_live;
}
CTestItem::CTestItem(LONG value) : m_value(value) {
  ++s_live;
}
CTestItem::~CTestItem() {
  --s_live;
}

void CTestItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_value;
  } else {
    ar >> m_value;
  }
}

void CTestOther::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_value;
  } else {
    ar >> m_value;
  }
}

void CVersioned::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_a << m_b;
    return;
  }
  m_firstSchema = ar.GetObjectSchema();
  m_secondSchema = ar.GetObjectSchema();
  ar >> m_a;
  // Data of schema 1 is read without m_b, which then keeps the value it had.
  if (m_firstSchema >= 2) ar >> m_b;
}

CTestDoc::CTestDoc() {
  ++s_live;
}

CTestDoc::~CTestDoc() {
  // The document owns the list and its items. m_first is only a reference to an item, so it is not
  // deleted here.
  if (m_items != nullptr) {
    m_items->DeleteAll();
    delete m_items;
  }
  --s_live;
}

void CTestDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_title << m_number;
    ar << m_items;
    ar << m_date;
    m_words.Serialize(ar);
    // Comes after the list, so that an item in it has already been written when this reference to
    // it is stored.
    ar << m_first;
    return;
  }
  ar >> m_title >> m_number;
  m_items = CObArray::ReadOwned(ar, RUNTIME_CLASS(CTestItem));
  ar >> m_date;
  m_words.Serialize(ar);
  // A reference to an item of the list; a new object here would be nobody's.
  bool created = false;
  m_first = ar.ReadObjectOf<CTestItem>(&created);
  if (created) {
    delete m_first;
    m_first = nullptr;
    throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
  }
}

CFailing::~CFailing() {
  delete m_item;
}

void CFailing::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_item << LONG{0};
    return;
  }
  ar >> m_item;
  LONG check;
  ar >> check;
  // Storing writes 0, so only altered data gets here. m_item is already set, and deleting the
  // abandoned object frees it.
  if (check == -1) throw CArchiveException(CArchiveException::generic, ar.GetFileName());
}

std::string Hex(const QByteArray& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    // Plain char may be signed: 0xFF would become -1 and index before the digit table.
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (i > 0) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}
