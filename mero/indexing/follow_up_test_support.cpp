/*
 * Builds a small document tree for tests, with a root folder whose list takes document files,
 * which in turn take follow-ups. The helpers create entries with new, hang them into the tree with
 * AddChild and return plain pointers to them. Content-changed notices sent up the tree are counted
 * at the folder.
 */
#include "mero/indexing/follow_up_test_support.h"

#include "mero/framework/requests.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CFollowUpTestFolder, CPatternEntry, 1)

const CEntryClassInfo& CFollowUpTestFolder::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("FollowUpTestFolder"), QStringLiteral("Testordner"),
                      RUNTIME_CLASS(CFollowUpTestFolder));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldDisplayName);
    c.AddList(QStringLiteral("Dokumentendatei"));
    c.AddChildType(0, QStringLiteral("Dokumentendatei"), kDokumente);
    c.AddVersion(1, {StoreNote(), StoreField(kBezeichnung), StoreList(kDokumente)});
    c.Finish();
    return c;
  }();
  return info;
}

BOOL CFollowUpTestFolder::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  // Other upward requests leave the count alone, and bContinue stays TRUE for them all, so the
  // folder never ends a request's way up.
  if (RequestAs<CContentChangedRequest>(request)) ++contentChanged;
  return TRUE;
}

CFollowUpTestDocument::CFollowUpTestDocument() : m_pRoot(std::make_unique<CFollowUpTestFolder>()) {
  CDokumentendatei::Info();
  CWiedervorlage::Info();
  m_pRoot->SetTextField(CFollowUpTestFolder::kBezeichnung, QStringLiteral("Archiv"));
  m_pRoot->AttachToDocument(this);
}

CFollowUpTestDocument::~CFollowUpTestDocument() {
  // Destroys the tree while this object is still a complete CFollowUpTestDocument, because the
  // entries were attached to it in the constructor.
  m_pRoot.reset();
}

CDokumentendatei* CFollowUpTestDocument::AddDocument(const QString& designation) {
  auto* document = new CDokumentendatei;
  document->SetBezeichnung(designation);
  // The designation "Brief" gives the file name "Brief.TIF".
  document->SetDateiname(designation + QStringLiteral(".TIF"));
  document->AddChild(m_pRoot->ListRef(CFollowUpTestFolder::kDokumente), m_pRoot.get(), FALSE);
  return document;
}

CWiedervorlage* CFollowUpTestDocument::AddFollowUp(CDokumentendatei* document,
                                                   const QString& designation) {
  auto* followUp = new CWiedervorlage;
  followUp->SetBezeichnung(designation);
  followUp->AddChild(document->ListRef(CDokumentendatei::kWiedervorlage), document, FALSE);
  return followUp;
}
