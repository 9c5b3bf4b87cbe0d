#include "mero/shell/viewer_bindings.h"

#include "mero/panes/document_view_pane.h"
#include "mero/panes/raster_view_host.h"
#include "mero/script/raster_statements.h"
#include "mero/services/path_utils.h"
#include "mero/shell/scan_intake.h"
#include "platform/ui/prompt.h"

#include <QFileInfo>

namespace {

ViewerControlFactory& ControlFactory() {
  static ViewerControlFactory factory;
  return factory;
}

TwainSessionFactory& SessionFactory() {
  static TwainSessionFactory factory;
  return factory;
}

// The file of the program folder; an empty folder stands for "/", so that
// nothing is looked up in the current folder or in PATH.
QString ProgramFile(const QString& programFolder, const QString& name) {
  return JoinPath(programFolder.isEmpty() ? QStringLiteral("/") : programFolder, name);
}

}  // namespace

// --- Raster view control -------------------------------------------------------

const char* const kViewerControlLibrary = "ZevActiveFormProj1.so";

QString ViewerControlMissingMessage() {
  return CDokumentenansichtBar::MissingControlMessage();
}

void SetViewerControlFactory(ViewerControlFactory factory) {
  ControlFactory() = std::move(factory);
}

QWidget* CreateViewerControl(QWidget* parent) {
  return ControlFactory() ? ControlFactory()(parent) : CreateRasterViewControl(parent);
}

QWidget* CreateViewerControlWithRegistration(QWidget* parent, const QString& programFolder) {
  if (QWidget* control = CreateViewerControl(parent)) return control;
  const QString library = ProgramFile(programFolder, QString::fromLatin1(kViewerControlLibrary));
  const QString registrar = ProgramFile(programFolder, QStringLiteral("regsvr32"));
  if (QFileInfo::exists(library) && QFileInfo::exists(registrar)) {
    // An argument vector, and no longer than a registration may take.
    CDokumentenansichtBar::RegisterControlLibrary(registrar, library, programFolder);
    if (QWidget* control = CreateViewerControl(parent)) return control;
  }
  ui::MessageBox(ViewerControlMissingMessage(), ui::MB_OK | ui::MB_ICONERROR);
  return nullptr;
}

// --- Scanner ----------------------------------------------------------------------

ITwainSession::~ITwainSession() = default;

void SetTwainSessionFactory(TwainSessionFactory factory) {
  SessionFactory() = std::move(factory);
}

std::unique_ptr<ITwainSession> CreateTwainSession() {
  if (SessionFactory()) {
    if (auto session = SessionFactory()()) return session;
  }
  return std::make_unique<CScanSession>();
}

// --- Script grammar ------------------------------------------------------------------

void LinkScriptExpressions() {}
// LinkScriptStatements is the statement module's own (command_script.h).
void RegisterRasterStatements() {
  InstallRasterScriptHooks();
}
