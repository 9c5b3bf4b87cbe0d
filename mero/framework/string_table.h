// Small stored value classes: a two-dimensional text table and a key/value
// text pair. Both follow the stored-version convention (version 1).
#pragma once

#include "platform/mfc/arrays.h"
#include "platform/mfc/object.h"

#include <QString>

// A table of texts: the array's elements are its rows (CStringArray, one
// text per cell), owned by the table. Column and row are zero-based.
class CStringTabelle : public CObArray {
  DECLARE_SERIAL(CStringTabelle)

 public:
  CStringTabelle();
  ~CStringTabelle() override;

  // Grows the table to row + 1 rows and the row to column + 1 cells as
  // needed (new cells are empty).
  void SetCell(int column, int row, const QString& text);
  // The cell's text; empty for a cell that does not exist.
  QString GetCell(int column, int row) const;
  // Deletes every row.
  void RemoveAll();
  // The length of the longest row.
  int GetColumnCount() const;
  int GetRowCount() const { return static_cast<int>(GetSize()); }

  void Serialize(CArchive& ar) override;
  // Run before loading from a file archive; nothing in the base.
  virtual void BeforeLoad() {}

  // The archive-copy operations.
  void AssignFrom(const CStringTabelle& other);
  bool IsEqualTo(const CObject& other) const;

  int GetVersion() const { return m_nVersion; }
  void SetVersion(int version) { m_nVersion = version; }
  static constexpr int kNewestVersion = 1;

 private:
  CStringArray* Row(int row) const;
  int m_nVersion = kNewestVersion;
};

class CStringToString : public CObject {
  DECLARE_SERIAL(CStringToString)

 public:
  CStringToString();
  CStringToString(const QString& key, const QString& value);
  // A copy through the stored form.
  static CStringToString* CopyOf(const CStringToString& other);
  ~CStringToString() override;

  virtual QString GetKey() const { return m_strKey; }
  virtual void SetKey(const QString& key) { m_strKey = key; }
  virtual QString GetValue() const { return m_strValue; }
  virtual void SetValue(const QString& value) { m_strValue = value; }
  // Empties key and value; runs before loading from a file archive.
  virtual void Clear();

  void Serialize(CArchive& ar) override;
  // Clear, then load the other's stored form.
  void AssignFrom(const CStringToString& other);
  // Equal when both store the same bytes into "." archives.
  bool IsEqualTo(const CObject& other) const;

  int GetVersion() const { return m_nVersion; }
  void SetVersion(int version) { m_nVersion = version; }
  static constexpr int kNewestVersion = 1;

 private:
  QString m_strKey;
  QString m_strValue;
  int m_nVersion = kNewestVersion;
};
