/*
 * Builds a small project tree in memory, so that indexing can be run against it and its side
 * effects read back afterwards. Documents and rules hang under one root, which answers the folder
 * question coming up from below and spreads requests going down, or throws in place of an indexing
 * walk. Progress popups and error reports are diverted through global hooks that the scoped
 * helpers set on construction and reset on destruction. Such a helper must therefore exist before
 * the run starts and still exist while it is under way.
 */
#include "mero/indexing/indexing_test_support.h"

#include "mero/documents/document_passes.h"
#include "mero/indexing/indexing_classes.h"
#include "mero/services/error_window.h"
#include "platform/mfc/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The root owns both lists and their entries, so the entries go before the array that holds them.
// A list to which nothing was added is still null and is skipped.
CIndexingTestRoot::~CIndexingTestRoot() {
  for (CObArray* list : {m_pDocuments, m_pRules}) {
    if (!list) continue;
    list->DeleteAll();
    delete list;
  }
}

// Requests climbing from a document or rule end up here. The folder path is answered at once from
// folderPath, so a test has to set that before anything asks for it.
BOOL CIndexingTestRoot::HandleRequestUp(CTreeUpRequest* request) {
  if (auto* path = RequestAs<CFolderPathRequest>(request)) {
    path->SetPath(folderPath);
    return TRUE;
  }
  return CTreeEntry::HandleRequestUp(request);
}

BOOL CIndexingTestRoot::HandleRequest(CTreeRequest* request) {
  // Thrown before the dispatch, so no document or rule has seen the request when the error
  // surfaces.
  if (failIndexing && RequestAs<CAutoIndexTermsRequest>(request))
    throw CFileException(CFileException::accessDenied, folderPath);
  return DispatchRequest(request);
}

// The order counts: a request going down meets the documents (0) before the rules (1). The range
// must agree with GetChildArrayCount, which returns 2.
CObArray* CIndexingTestRoot::GetChildArray(int index) const {
  return index == 0 ? m_pDocuments : index == 1 ? m_pRules : nullptr;
}

CDokumentendatei* CIndexingTestRoot::AddDocument(const QString& fileName,
                                                 const QString& designation) {
  auto* document = new CDokumentendatei;
  document->SetDateiname(fileName);
  document->SetBezeichnung(designation);
  document->AddChild(m_pDocuments, this, FALSE);
  return document;
}

CAutomatische_Indizierung* CIndexingTestRoot::AddRule(const QString& designation) {
  // Registered here so that a test adding a rule needs no setup call of its own.
  RegisterIndexingClasses();
  auto* rule = new CAutomatische_Indizierung;
  rule->SetBezeichnung(designation);
  rule->AddChild(m_pRules, this, FALSE);
  return rule;
}

CIndexingTestDocument::CIndexingTestDocument() : m_pRoot(std::make_unique<CIndexingTestRoot>()) {
  // The root already exists at this point because the initialiser list made it; attaching links
  // its tree to this document.
  m_pRoot->AttachToDocument(this);
}

CIndexingTestDocument::~CIndexingTestDocument() = default;

void CIndexingTestDocument::SendToRoot(CTreeRequest* request) {
  m_pRoot->HandleRequest(request);
}

CIndizierung___Begriff* AddTerm(CAutomatische_Indizierung& rule, const QString& search,
                                const QString& replacement, const QString& name) {
  auto* term = new CIndizierung___Begriff;
  // Without a name the term is labelled with its search text.
  term->SetBezeichnung(name.isEmpty() ? search : name);
  term->SetSuchtext(search);
  term->SetErsatztext(replacement);
  term->AddChild(rule.ListRef(CAutomatische_Indizierung::kBegriffe), &rule, FALSE);
  return term;
}

QString CIndexingFixtureFolder::Q(const QString& name) const {
  return name.isEmpty() ? QString::fromStdString(Path())
                        : QString::fromStdString(File(name.toStdString()));
}

bool CIndexingFixtureFolder::Write(const QString& name, const QByteArray& bytes) const {
  const QString path = Q(name);
  // QFile creates no folders, so a name such as "a/b.txt" needs its folder made first. A failed
  // open or a short write gives false.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int CRecordingPopup::SetPos(int position) {
  ++moves;
  // Counts down to one single cancel. With cancelAfter 2 the first move leaves 1, the second
  // reaches 0 and cancels, and later moves find 0 and skip the test. Starting at 0 never gets past
  // the first comparison.
  if (m_nLeft > 0 && --m_nLeft == 0) Cancel();
  return CSilentProgressPopup::SetPos(position);
}

struct CScopedPopupFactory::Keeper {
  std::vector<std::unique_ptr<CRecordingPopup>> owned;
};

namespace {

// Hands the run a popup that the keeper owns, so that it outlives the run.
class CBorrowedPopup : public IProgressPopup {
 public:
  explicit CBorrowedPopup(CRecordingPopup* popup) : m_pPopup(popup) {}
  void SetRange(int lower, int upper, int step) override { m_pPopup->SetRange(lower, upper, step); }
  int SetPos(int position) override { return m_pPopup->SetPos(position); }
  int StepIt() override { return m_pPopup->StepIt(); }
  void SetText(const QString& text) override { m_pPopup->SetText(text); }
  void ShowIfHidden() override { m_pPopup->ShowIfHidden(); }
  bool IsCancelled() const override { return m_pPopup->IsCancelled(); }

 private:
  CRecordingPopup* m_pPopup;
};

}  // namespace

CScopedPopupFactory::CScopedPopupFactory(int cancelAfter) : m_keeper(std::make_shared<Keeper>()) {
  // The lambda holds this, so it must not be called once the object is gone; the destructor takes
  // it out. Titles and popups grow together, so the same index in both means the same popup. The
  // run owns just the thin wrapper, and deleting that leaves the recorded popup untouched.
  SetProgressPopupFactory([this, cancelAfter](const QString& title) {
    titles << title;
    m_keeper->owned.push_back(std::make_unique<CRecordingPopup>(cancelAfter));
    popups.push_back(m_keeper->owned.back().get());
    return std::make_unique<CBorrowedPopup>(popups.back());
  });
}

CScopedPopupFactory::~CScopedPopupFactory() {
  SetProgressPopupFactory(nullptr);
}

QByteArray StoreIndexingEntry(CTreeEntry& entry) {
  return entry.StoredBytes(QStringLiteral("test.qrf"));
}

CScopedErrorReports::CScopedErrorReports() {
  // Takes the place of the error window, so a failing run notes its message and goes on without
  // waiting for a user.
  SetErrorWindowFunction([this](CFehlerFenster& record, QWidget*) {
    messages << record.GetMeldung();
    return TRUE;
  });
}

CScopedErrorReports::~CScopedErrorReports() {
  SetErrorWindowFunction(nullptr);
}
