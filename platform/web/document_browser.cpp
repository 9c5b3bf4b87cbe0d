#include "platform/web/document_browser.h"

#include "platform/web/browser_note.h"

#include "platform/win/module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QStackedLayout>
#include <QStringList>

#include <utility>

namespace {

// The engine, opened after the application object, needs Qt's shared
// OpenGL contexts asked for before it: every program that holds a
// document view asks for them as it starts, before its main function (a
// library that holds one and is loaded later leaves it to its program).
void AskForSharedContexts() {
  if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
Q_CONSTRUCTOR_FUNCTION(AskForSharedContexts)

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The folders the module is looked for in: the one of the file holding
// this code (a library that shows documents, or the program), then the
// program's own. Both come from the loader's and the system's own records,
// never from the program's arguments or environment.
std::vector<std::string> ModuleFolders() {
  std::vector<std::string> folders;
  const std::string own =
      FolderOf(GetModulePathOfAddress(reinterpret_cast<const void*>(&ModuleFolders)));
  if (!own.empty()) folders.push_back(own);
  const std::string program = GetProgramFolder();
  if (!program.empty() && program != own) folders.push_back(program);
  return folders;
}

// Opened once, on the main thread, the first time a document is to be
// shown; never unloaded (the engine cannot be).
const TWebBrowserModuleLoad& Module() {
  static const TWebBrowserModuleLoad load = LoadWebBrowserModule(ModuleFolders());
  return load;
}

}  // namespace

TWebBrowserModuleLoad LoadWebBrowserModule(const std::vector<std::string>& folders) {
  TWebBrowserModuleLoad load;
  const QString file = QString::fromLatin1(kWebBrowserModuleFile);
  for (const std::string& folder : folders) {
    const std::string path = folder + '/' + kWebBrowserModuleFile;
    if (!QFileInfo(QString::fromStdString(path)).isFile()) continue;
    const QString shown = QString::fromStdString(path);
    HMODULE handle = LoadLibrary(path);
    if (!handle) {
      load.failure = QStringLiteral("Die eingebettete Web-Anzeige %1 lässt sich nicht laden: %2")
                         .arg(shown, QString::fromStdString(GetModuleErrorText()));
      return load;
    }
    const auto entry =
        reinterpret_cast<TWebBrowserModuleEntry>(GetProcAddress(handle, kWebBrowserModuleEntry));
    const TWebBrowserModule* module = entry ? entry() : nullptr;
    if (!module || module->version != kWebBrowserModuleVersion || !module->StartFailure ||
        !module->Create) {
      load.failure =
          QStringLiteral("Die eingebettete Web-Anzeige %1 gehört nicht zu diesem Programm.")
              .arg(shown);
      return load;
    }
    load.module = module;
    return load;
  }
  QStringList where;
  for (const std::string& folder : folders) where << QString::fromStdString(folder);
  load.failure = QStringLiteral(
                     "Die eingebettete Web-Anzeige fehlt: die Datei %1 liegt nicht "
                     "im Programmordner (%2).")
                     .arg(file, where.join(QStringLiteral(", ")));
  return load;
}

CDocumentBrowser::CDocumentBrowser(QWidget* parent) : QWidget(parent) {
  m_pNote = AddBrowserNote(this, m_pStack);
}

// The module's browser is a child widget and goes with this one.
CDocumentBrowser::~CDocumentBrowser() = default;

QString CDocumentBrowser::StartFailure() {
  const QString thread = WebBrowserThreadFailure();
  if (!thread.isEmpty()) return thread;
  // Without the shared contexts the engine would end the process.
  if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
    return QStringLiteral(
        "Die eingebettete Web-Anzeige kann in diesem Programm nicht starten: es hat vor seinem "
        "Anwendungsobjekt keine gemeinsamen OpenGL-Kontexte angefordert "
        "(Qt::AA_ShareOpenGLContexts).");
  const TWebBrowserModuleLoad& load = Module();
  if (!load.module) return load.failure;
  return load.module->StartFailure();
}

bool CDocumentBrowser::EnsureEngine() {
  if (m_pEngine) return true;
  if (!StartFailure().isEmpty()) return false;
  m_pEngine = Module().module->Create(this);
  QWidget* widget = m_pEngine->GetWidget();
  widget->setObjectName(QStringLiteral("EngineBrowser"));
  m_pEngine->SetLoadFinished(m_loadFinished);
  m_pEngine->SetRefused(m_refused);
  m_pStack->addWidget(widget);
  return true;
}

void CDocumentBrowser::SetLoadFinished(std::function<void(bool)> loadFinished) {
  m_loadFinished = std::move(loadFinished);
  if (m_pEngine) m_pEngine->SetLoadFinished(m_loadFinished);
}

void CDocumentBrowser::SetRefused(std::function<void(const QString&, const QString&)> refused) {
  m_refused = std::move(refused);
  if (m_pEngine) m_pEngine->SetRefused(m_refused);
}

bool CDocumentBrowser::Navigate(const QString& file) {
  if (file.isEmpty()) {
    if (m_pEngine) return m_pEngine->Navigate(file);
    ShowNote(QString());
    return true;
  }
  if (!EnsureEngine()) return false;
  m_pStack->setCurrentWidget(m_pEngine->GetWidget());
  return m_pEngine->Navigate(file);
}

void CDocumentBrowser::NavigateToNothing(int maxWaitMilliseconds) {
  if (m_pEngine)
    m_pEngine->NavigateToNothing(maxWaitMilliseconds);
  else
    ShowNote(QString());
}

QString CDocumentBrowser::GetLocationName() const {
  return m_pEngine ? m_pEngine->GetLocationName() : QString();
}

void CDocumentBrowser::ShowNote(const QString& text) {
  if (m_pEngine) {
    m_pEngine->ShowNote(text);
    return;
  }
  m_pNote->setText(text);
}

QString CDocumentBrowser::GetNote() const {
  return m_pEngine ? m_pEngine->GetNote() : m_pNote->text();
}

QWebEngineView* CDocumentBrowser::GetView() const {
  return m_pEngine ? m_pEngine->GetView() : nullptr;
}
