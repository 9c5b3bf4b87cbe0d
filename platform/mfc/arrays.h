// The framework's arrays: CObArray of object pointers and CStringArray of
// texts. Both are serialisable objects (class names "CObArray" and
// "CStringArray", schema 0) whose data is the count and then each element
// (an object, or a string).
//
// CObArray owns nothing: removing elements or destroying the array never
// deletes them; the holder of the array deletes its elements (DeleteAll
// helps). The one exception is a load that fails half-way: the array then
// deletes the objects it created itself and is left empty, so nothing of a
// broken archive survives.
//
// A list that owns its elements (a child list) is read with ReadOwned,
// which refuses elements of another class and references to objects read
// before, so that corrupt data can neither smuggle in a foreign object nor
// give one object two owners.
//
// Indexes out of range throw std::out_of_range.
#pragma once

#include "platform/mfc/object.h"

#include <QString>

#include <vector>

class CObArray : public CObject {
  DECLARE_SERIAL(CObArray)

 public:
  CObArray();
  ~CObArray() override;

  qsizetype GetSize() const { return static_cast<qsizetype>(m_data.size()); }
  qsizetype GetCount() const { return GetSize(); }
  qsizetype GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return m_data.empty(); }
  // Grows with null elements or cuts the tail (without deleting it).
  void SetSize(qsizetype size);

  CObject* GetAt(qsizetype index) const;
  void SetAt(qsizetype index, CObject* element);
  CObject*& ElementAt(qsizetype index);
  CObject* operator[](qsizetype index) const { return GetAt(index); }
  CObject*& operator[](qsizetype index) { return ElementAt(index); }
  // Sets the element, growing the array with nulls when needed.
  void SetAtGrow(qsizetype index, CObject* element);

  // Appends; answers the element's index.
  qsizetype Add(CObject* element);
  qsizetype Append(const CObArray& other);
  void Copy(const CObArray& other);
  // Inserts count copies at index; an index past the end grows the array
  // with nulls up to it.
  void InsertAt(qsizetype index, CObject* element, qsizetype count = 1);
  void InsertAt(qsizetype start, const CObArray& other);
  void RemoveAt(qsizetype index, qsizetype count = 1);
  void RemoveAll() { m_data.clear(); }
  // Deletes every element (an element held twice once) and empties the array.
  void DeleteAll();

  CObject** begin() { return m_data.data(); }
  CObject** end() { return m_data.data() + m_data.size(); }
  CObject* const* begin() const { return m_data.data(); }
  CObject* const* end() const { return m_data.data() + m_data.size(); }

  void Serialize(CArchive& ar) override;

  // Reads an object array (or null) whose elements the caller will own:
  // the array and every non-null element must be new objects of the
  // archive, and the elements of elementClass (any class when null).
  // Otherwise badIndex or badClass, and nothing read survives.
  static CObArray* ReadOwned(CArchive& ar, const CRuntimeClass* elementClass);

 private:
  std::vector<CObject*> m_data;
};

class CStringArray : public CObject {
  DECLARE_SERIAL(CStringArray)

 public:
  CStringArray();
  ~CStringArray() override;

  qsizetype GetSize() const { return static_cast<qsizetype>(m_data.size()); }
  qsizetype GetCount() const { return GetSize(); }
  qsizetype GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return m_data.empty(); }
  void SetSize(qsizetype size);

  const QString& GetAt(qsizetype index) const;
  void SetAt(qsizetype index, const QString& text);
  QString& ElementAt(qsizetype index);
  const QString& operator[](qsizetype index) const { return GetAt(index); }
  QString& operator[](qsizetype index) { return ElementAt(index); }
  void SetAtGrow(qsizetype index, const QString& text);

  qsizetype Add(const QString& text);
  qsizetype Append(const CStringArray& other);
  void Copy(const CStringArray& other);
  void InsertAt(qsizetype index, const QString& text, qsizetype count = 1);
  void InsertAt(qsizetype start, const CStringArray& other);
  void RemoveAt(qsizetype index, qsizetype count = 1);
  void RemoveAll() { m_data.clear(); }

  QString* begin() { return m_data.data(); }
  QString* end() { return m_data.data() + m_data.size(); }
  const QString* begin() const { return m_data.data(); }
  const QString* end() const { return m_data.data() + m_data.size(); }

  void Serialize(CArchive& ar) override;

 private:
  std::vector<QString> m_data;
};
