// The requests of the list panes: the calendar refresh (CKalenderRequest,
// sent down the project; the dated entries answer with their rows), the
// path text of a calendar row (CCalendarPathRequest, sent up from the row's
// entry; nothing answers it yet) and the index pane's rebuild
// (CIndexRequest, which carries the pane's term map: every document files
// itself under the terms of its keywords).
#pragma once

#include "mero/framework/request.h"

#include <QList>
#include <QMap>
#include <QString>

class CTreeEntry;

// The calendar refresh: dated entries add their calendar rows
// (AddCalendarEntry, pane_fill.h).
class CKalenderRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CKalenderRequest)
};

// The "Pfad" cell of a calendar row: an ancestor of the row's entry that
// knows a path text sets it.
class CCalendarPathRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CCalendarPathRequest)

 public:
  QString GetText() const { return m_strText; }
  void SetText(const QString& text) { m_strText = text; }

 private:
  QString m_strText;
};

// One term of the keyword index: the entries filed under it, an entry once
// for every time the term occurs in its keywords, in the order they
// answered.
class CIndexTerm {
 public:
  QList<CTreeEntry*> entries;  // not owned
};
// The index pane's terms by their exact text.
using CIndexTermMap = QMap<QString, CIndexTerm>;

// The index pane's rebuild: every document files itself under the tokens
// of its keywords.
class CIndexRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CIndexRequest)

 public:
  CIndexTermMap* GetTerms() const { return m_pTerms; }
  void SetTerms(CIndexTermMap* terms) { m_pTerms = terms; }

 private:
  CIndexTermMap* m_pTerms = nullptr;  // the pane's, not owned
};
