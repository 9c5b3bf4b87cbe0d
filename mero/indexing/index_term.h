// The index term (CIndizierung___Begriff), a child of an automatic
// indexing rule: a search text and the title that every document file
// whose title or recognised text holds it gets ("&Anwenden"). Also the
// request with which a rule gathers its terms (CApplyTermsRequest) and
// the walk that applies terms to the documents of a project
// (ApplyIndexTerms): one walk for any number of terms, each document's
// title and text read once.
#pragma once

#include "mero/framework/entry_class.h"
#include "mero/framework/request.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CIndizierung___Begriff;

// Sent by a rule to its terms; each term adds itself, in list order.
class CApplyTermsRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CApplyTermsRequest)

 public:
  std::vector<CIndizierung___Begriff*>& GetTerms() { return m_terms; }

 private:
  std::vector<CIndizierung___Begriff*> m_terms;
};

class CIndizierung___Begriff : public CPatternEntry {
  DECLARE_SERIAL(CIndizierung___Begriff)

 public:
  enum Field { kBezeichnung, kSuchtext, kErsatztext };
  enum : UINT { kCmdApply = ID_BEGRIFF_ANWENDEN };

  CIndizierung___Begriff();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetSuchtext() const { return GetTextField(kSuchtext); }
  void SetSuchtext(const QString& v) { SetTextField(kSuchtext, v); }
  QString GetErsatztext() const { return GetTextField(kErsatztext); }
  void SetErsatztext(const QString& v) { SetTextField(kErsatztext, v); }

  // What documents are searched for (the search text upper-cased) and the
  // title they get (the replacement text, or the search text as typed).
  QString GetSearchKey() const { return GetSuchtext().toUpper(); }
  QString GetReplacement() const;
  // A term with an empty search text would match every title: it is
  // never applied.
  bool CanApply() const { return !GetSuchtext().isEmpty(); }

  // "&Anwenden": the term applied to every document file of the project,
  // with a progress popup that can cancel it. A term without a search text
  // is refused with a message. Answers the documents examined, or -1 when
  // the term was refused or the walk failed.
  virtual int Apply();

  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;
  // Terms are pasted on their rule; pasting on a term inserts nothing.
  void Paste() override {}
  void OnNewEntry() override;
  // The pattern's rendering with the search and replacement texts in an
  // indented section "Daten".
  QString GetRtfText();
  std::unique_ptr<CEntryMimeData> CreateDataSource() override;

  static CIndizierung___Begriff* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};

// The RTF rendering of the pattern with the fields from the one whose
// head is firstHead ("{\b Suchtext}") in an indented section "Daten",
// which ends before the rendered list titled listTitle or at the end.
QString WithDataSection(const QString& rtf, const QString& firstHead, const QString& listTitle);

// The text of the message that refuses the terms without a search text.
QString EmptySearchTextMessage(const QStringList& termNames);

// Applies the terms, in their order, to every document file of the tree
// of sender's document in one walk from the root: a document gets the
// replacement of each term whose search text its title (as the terms
// before left it) or its recognised text holds, which is what applying
// the terms one after the other gives. The terms must be applicable
// (CanApply). A progress popup titled "Erstelle automatische Indizierung"
// shows the walk and can cancel it. A failure inside the walk is reported
// through the error report. Answers the documents examined, or -1 when the
// walk failed.
int ApplyIndexTerms(CTreeEntry& sender, const std::vector<const CIndizierung___Begriff*>& terms);
