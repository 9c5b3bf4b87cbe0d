// CTextFileRequest: asked up the tree by the entries of a delimited text
// file (the import fields with their rules and extra columns, and the
// export run); the import or export definition above them answers it with
// its file name and separator. FillColumnNames: the column names of the
// file's header line for a form's combo box.
#pragma once

#include "mero/framework/request.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <utility>

class CTreeEntry;
class QComboBox;

class CTextFileRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CTextFileRequest)

 public:
  CTextFileRequest() = default;
  virtual QString GetFileName() const { return m_strFileName; }
  virtual void SetFileName(QString name) { m_strFileName = std::move(name); }
  // QChar(0): no separator (the whole line is one field).
  virtual QChar GetSeparator() const { return m_cSeparator; }
  virtual void SetSeparator(QChar separator) { m_cSeparator = separator; }

 private:
  QString m_strFileName;
  QChar m_cSeparator = QChar(0);
};

// The fields of the file's first row as the import run reads its rows
// (CDelimitedReader: UTF-8 after a byte order mark, else Windows-1252; the
// same quoting; empty lines skipped), which is the row a run skips as the
// header line; empty when the file has no name, is missing, cannot be read
// or has no row (or a first row beyond any header's length).
QStringList ReadColumnNames(const QString& fileName, QChar separator);

// Asks the entry's definition for its file and appends the column names of
// the file's header line to the combo box, in their order (nothing is
// removed first). A file that cannot be read adds nothing, silently: the
// user can still type a column name and number.
void FillColumnNames(CTreeEntry* entry, QComboBox* combo);
