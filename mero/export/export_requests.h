// The requests of the export.
//
// The run's own: CExportHeaderRequest (down to the definition's columns,
// which write their titles into the output) and CExportRowRequest (up from
// the definition to the root; no entry answers it, the run writes the rows
// itself). Per document of a row: CExportConditionRequest (each column
// names its field, its conditions test the document) and
// CExportValueRequest (each exporting column writes its value).
// Of the definition: CExportColumnsRequest and CExportCaptionRequest, sent
// up and answered by no entry of the program.
// The export definition also answers CTextFileRequest (the import's, in
// mero/import/text_file_request.h) with its file and separator.
#pragma once

#include "mero/framework/request.h"
#include "mero/import/text_file_request.h"

#include <QChar>
#include <QString>

#include <utility>

class CExport;
class CExportOutput;
class CObArray;
class CTreeEntry;

// The settings both run requests carry.
class CExportRunSettings {
 public:
  QString GetSeparator() const { return m_strSeparator; }
  void SetSeparator(QString separator) { m_strSeparator = std::move(separator); }
  CExportOutput* GetArchive() const { return m_pArchive; }
  void SetArchive(CExportOutput* archive) { m_pArchive = archive; }
  BOOL IsQuoted() const { return m_bQuoted; }
  void SetQuoted(BOOL quoted) { m_bQuoted = quoted; }
  BOOL GetExtra1() const { return m_bExtra1; }
  void SetExtra1(BOOL v) { m_bExtra1 = v; }
  BOOL GetExtra2() const { return m_bExtra2; }
  void SetExtra2(BOOL v) { m_bExtra2 = v; }
  BOOL GetExtra3() const { return m_bExtra3; }
  void SetExtra3(BOOL v) { m_bExtra3 = v; }

 private:
  QString m_strSeparator;
  CExportOutput* m_pArchive = nullptr;
  BOOL m_bQuoted = FALSE;
  BOOL m_bExtra1 = FALSE;
  BOOL m_bExtra2 = FALSE;
  BOOL m_bExtra3 = FALSE;
};

class CExportHeaderRequest : public CTreeRequest, public CExportRunSettings {
  DECLARE_TREE_REQUEST(CExportHeaderRequest)

 public:
  CExportHeaderRequest() = default;
  BOOL IsFirstColumn() const { return m_bFirstColumn; }
  void SetFirstColumn(BOOL first) { m_bFirstColumn = first; }

 private:
  BOOL m_bFirstColumn = TRUE;
};

class CExportRowRequest : public CTreeUpRequest, public CExportRunSettings {
  DECLARE_TREE_REQUEST(CExportRowRequest)

 public:
  CExportRowRequest() = default;
  CExport* GetExport() const { return m_pExport; }
  void SetExport(CExport* definition) { m_pExport = definition; }

 private:
  CExport* m_pExport = nullptr;
};

// The values of one document's row: each exporting column writes its
// value (the separator before all but the first).
class CExportValueRequest : public CTreeRequest, public CExportRunSettings {
  DECLARE_TREE_REQUEST(CExportValueRequest)

 public:
  CExportValueRequest() = default;
  CTreeEntry* GetEntry() const { return m_pEntry; }
  void SetEntry(CTreeEntry* entry) { m_pEntry = entry; }
  BOOL IsFirstColumn() const { return m_bFirstColumn; }
  void SetFirstColumn(BOOL first) { m_bFirstColumn = first; }

 private:
  CTreeEntry* m_pEntry = nullptr;
  BOOL m_bFirstColumn = TRUE;
};

// Whether a document meets the conditions: the column sets the field
// name, each of its conditions tests the document's value of it; a failing
// condition clears the pass flag.
class CExportConditionRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CExportConditionRequest)

 public:
  CExportConditionRequest() = default;
  BOOL GetPass() const { return m_bPass; }
  void SetPass(BOOL pass) { m_bPass = pass; }
  CTreeEntry* GetEntry() const { return m_pEntry; }
  void SetEntry(CTreeEntry* entry) { m_pEntry = entry; }
  QString GetFieldName() const { return m_strFieldName; }
  void SetFieldName(QString name) { m_strFieldName = std::move(name); }

 private:
  BOOL m_bPass = TRUE;
  CTreeEntry* m_pEntry = nullptr;
  QString m_strFieldName;
};

class CExportColumnsRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CExportColumnsRequest)

 public:
  CExportColumnsRequest() = default;
  CExport* GetExport() const { return m_pExport; }
  void SetExport(CExport* definition) { m_pExport = definition; }
  CObArray* GetColumnList() const { return m_pColumns; }
  void SetColumnList(CObArray* columns) { m_pColumns = columns; }

 private:
  CExport* m_pExport = nullptr;
  CObArray* m_pColumns = nullptr;
};

class CExportCaptionRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CExportCaptionRequest)

 public:
  CExportCaptionRequest() = default;
  QString GetCaption1() const { return m_strCaption[0]; }
  void SetCaption1(QString v) { m_strCaption[0] = std::move(v); }
  QString GetCaption2() const { return m_strCaption[1]; }
  void SetCaption2(QString v) { m_strCaption[1] = std::move(v); }
  QString GetCaption3() const { return m_strCaption[2]; }
  void SetCaption3(QString v) { m_strCaption[2] = std::move(v); }

 private:
  QString m_strCaption[3];
};
