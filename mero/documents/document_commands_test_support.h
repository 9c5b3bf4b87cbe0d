// Helpers of the document tests: a small folder entry ("Test_Ablage") on a
// temporary folder that answers what the document commands ask a folder
// (its path, the released number, the changed content, a new document from
// a template), a tree document over it, the document services recorded
// instead of reaching panes, dialogs, mail and the desktop, and the
// questions and error reports recorded.
#pragma once

#include "mero/documents/document_services.h"
#include "mero/documents/document_services_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/services/options.h"
#include "platform/win/common_test_support.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class CTest_Ablage : public CPatternEntry {
  DECLARE_SERIAL(CTest_Ablage)

 public:
  enum Field { kPfad };
  enum List { kDokumentendatei };
  CTest_Ablage() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info() {
    static const CEntryClassInfo info = [] {
      CEntryClassInfo c(QStringLiteral("Test_Ablage"), QStringLiteral("Test Ablage"),
                        RUNTIME_CLASS(CTest_Ablage));
      c.AddText(QStringLiteral("Pfad"), kFieldStandard | kFieldDisplayName);
      c.AddList(QStringLiteral("Dokumentendatei"), QStringLiteral("CDokumentendatei"));
      c.AddChildType(6, QStringLiteral("Dokumentendatei"), kDokumentendatei);
      c.AddVersion(1, {StoreNote(), StoreField(kPfad), StoreList(kDokumentendatei)});
      c.Finish();
      return c;
    }();
    return info;
  }
  CObArray*& Documents() { return ListRef(kDokumentendatei); }

  QStringList released;        // the file names of CNumberReleasedRequest
  int contentChanged = 0;      // CContentChangedRequest
  QStringList templateCopies;  // "source -> title" of CDocumentTextsRequest

 protected:
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override {
    bContinue = FALSE;
    if (auto* path = RequestAs<CFolderPathRequest>(request)) {
      path->SetPath(GetTextField(kPfad) + u'/' + path->GetPath());
      bContinue = TRUE;
    } else if (auto* number = RequestAs<CNumberReleasedRequest>(request)) {
      released << number->GetFileName();
    } else if (RequestAs<CContentChangedRequest>(request)) {
      ++contentChanged;
    } else if (auto* texts = RequestAs<CDocumentTextsRequest>(request)) {
      templateCopies << texts->GetSourcePath() + QStringLiteral(" -> ") + texts->GetTitle();
    } else {
      bContinue = TRUE;
    }
    return TRUE;
  }
};

// A tree document whose root is the test folder.
class CTestAblageDocument : public CTreeDocument, public CTestServicesHolder {
 public:
  CTestAblageDocument() : m_root(std::make_unique<CTest_Ablage>()) {
    m_root->AttachToDocument(this);
  }
  ~CTestAblageDocument() override {
    m_root->AttachToDocument(nullptr);
    m_root.reset();
  }
  CTreeEntry* GetRootEntry() override { return m_root.get(); }
  void OnEntryDeleting(CTreeEntry* entry) override { deleting.push_back(entry); }
  CTest_Ablage* Root() { return m_root.get(); }
  std::vector<CTreeEntry*> deleting;

 private:
  std::unique_ptr<CTest_Ablage> m_root;
};

// The services as the commands reach them, recorded.
class CRecordingCommandServices : public IDocumentServices {
 public:
  void ReleaseShownDocument() override { ++released; }
  void ClearBrowser() override { ++browserCleared; }
  void PrintShownDocument() override { ++printed; }
  const ImageLibraryLoader* GetImageLibrary() const override { return library; }
  BOOL AskNewName(QString& name) override {
    proposedNames << name;
    if (!nameAnswer) return FALSE;
    name = *nameAnswer;
    return TRUE;
  }
  void SetRescanTarget(const QString& path) override { rescanTarget = path; }
  BOOL EditMail(CMailMessage& message) override {
    if (!mailAccepted) return FALSE;
    message.to = QStringLiteral("anna@example.org");
    message.subject = QStringLiteral("Rechnung");
    return TRUE;
  }
  BOOL SendMail(const CMailMessage& message, QString* error) override {
    mails.push_back(message);
    // What the mail program would read, while it reads it.
    for (const QString& file : message.attachments) {
      QFile in(file);
      attachedBytes << (in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray());
    }
    if (!sendSucceeds && error) *error = QStringLiteral("kein E-Mail-Programm");
    return sendSucceeds ? TRUE : FALSE;
  }
  BOOL OpenFile(const QString& path) override {
    opened << path;
    return TRUE;
  }

  int released = 0;
  int browserCleared = 0;
  int printed = 0;
  const ImageLibraryLoader* library = nullptr;
  std::optional<QString> nameAnswer;
  QStringList proposedNames;
  QString rescanTarget;
  bool mailAccepted = true;
  bool sendSucceeds = true;
  std::vector<CMailMessage> mails;
  QList<QByteArray> attachedBytes;
  QStringList opened;
};

// A temporary folder with the test folder's directory "daten" in it, a
// tree document over it, the services and the prompt recorded, and the
// options back to their defaults at the end.
class CDocumentFixture {
 public:
  CDocumentFixture() {
    document.SetDocumentServices(&services);
    CDokumentendatei::Info();
    QDir().mkpath(Root());
    document.Root()->SetTextField(CTest_Ablage::kPfad, Root());
  }
  ~CDocumentFixture() { g_Options.ResetDefaults(); }

  QString Root() const { return QString::fromStdString(temp.Path()) + QStringLiteral("/daten"); }
  QString Path(const QString& name) const { return Root() + u'/' + name; }
  bool MakeFile(const QString& name, const QByteArray& bytes = QByteArray("x")) const {
    QFile file(Path(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // A document for the file, appended to the folder's list (or to the
  // sequel pages of under).
  CDokumentendatei* AddDocument(const QString& fileName, CDokumentendatei* under = nullptr) {
    auto* entry = new CDokumentendatei;
    entry->SetDateiname(fileName);
    entry->SetBezeichnung(fileName);
    if (under)
      entry->AddChild(under->ListRef(CDokumentendatei::kFolgeseiten), under, FALSE);
    else
      entry->AddChild(document.Root()->Documents(), document.Root(), FALSE);
    return entry;
  }
  QStringList Names(CObArray* list) const {
    QStringList names;
    if (list)
      for (CObject* object : *list) names << static_cast<CDokumentendatei*>(object)->GetDateiname();
    return names;
  }
  QStringList FolderNames() { return Names(document.Root()->Documents()); }

  test_support::CTempFolder temp{"mero-documents"};
  CFrameworkPromptRecorder prompt;
  CRecordingCommandServices services;
  CTestAblageDocument document;
};
