/*
 * Carries out the main frame's menu and toolbar commands. MapMainFrameCommands binds each command
 * id to a handler, and the handlers reach the panes through the frame and the project tree through
 * g_pShownEntry, the selected entry that much of this code shares. Tree commands are request
 * objects, sent to the selected entry's root document, down from the entry or up from it; some
 * collect results that are read after the call returns. Raster view commands try a script file
 * first and fall back to the viewer control. Without a selected entry the tree requests do
 * nothing.
 */
#include "mero/shell/main_frame_commands.h"

#include "mero/panes/raster_view_control.h"

#include "mero/documents/document_passes.h"
#include "mero/documents/document_services.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/dokumentendatei_dialog.h"
#include "mero/framework/back_reference.h"
#include "mero/framework/form_page.h"
#include "mero/framework/progress.h"
#include "mero/framework/project_tree.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "mero/indexing/bundle.h"
#include "mero/panes/pane_fill.h"
#include "mero/projects/document_view_host.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/name_dialogs.h"
#include "mero/projects/pane_services.h"
#include "mero/services/error_window.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/shell_panes.h"
#include "mero/shell/window_management.h"
#include "platform/com/zev_active_form_x.h"
#include "platform/registry/profile.h"
#include "platform/ui/prompt.h"
#include "platform/win/process.h"
#include "platform/win/trash.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

ICommandScriptRunner g_standInRunner;
ICommandScriptRunner* g_pScriptRunner = nullptr;

// The request to the root of the selected entry's project; nothing without
// a selected entry or when its root is no tree document.
void SendToSelectedRoot(CTreeRequest& request) {
  if (!g_pShownEntry) return;
  // An entry without a root document is passed over silently, so a command may end without any
  // visible effect.
  if (CTreeDocument* root = g_pShownEntry->GetRootDocument()) root->SendToRoot(&request);
}

// The request object belongs to the caller and lives on its stack, so whatever it gathers can be
// read once this returns.
void SendDownFromSelected(CTreeRequest& request) {
  if (g_pShownEntry) g_pShownEntry->HandleRequest(&request);
}

void SendUpFromSelected(CTreeUpRequest& request) {
  if (g_pShownEntry) g_pShownEntry->HandleRequestUp(&request);
}

// The collected documents of the purge, each watched through its
// back-reference list: one deleted on the way (by an earlier deletion)
// drops out instead of being touched.
class CWatchedDocuments : private CEntryBackRefList {
 public:
  void Add(CDokumentendatei* document) {
    m_documents.push_back(document);
    // Registration lets the document report its own deletion through Unlink. Without it the purge
    // loop could follow a pointer to a document that an earlier step had already deleted.
    document->GetBackRefList().Register(document, this, 0);
  }
  ~CWatchedDocuments() override {
    // Only survivors are unregistered. Deleted documents were set to null by Unlink, and their
    // lists must not be touched any more.
    for (CDokumentendatei* document : m_documents)
      if (document) document->GetBackRefList().Unregister(this);
  }
  std::vector<CDokumentendatei*>& Documents() { return m_documents; }

 private:
  // The address is only compared, never followed. The slot is set to null rather than erased, so
  // the vector keeps its size and the purge can go on looping over it while documents disappear.
  void Unlink(const void* first, LPARAM /*second*/) override {
    for (CDokumentendatei*& document : m_documents)
      if (document == first) document = nullptr;
  }
  std::vector<CDokumentendatei*> m_documents;
};

// The option that spares the question per document, for the length of the
// purge, also when a deletion raises.
class CNoQuestionPerDocument {
 public:
  // Keeps the user's setting before overwriting it, so that the destructor can put back exactly
  // that value on each way out of the scope.
  CNoQuestionPerDocument() : m_nSaved(g_Options.GetKeineRuckfrageBeimLoschenMitBilddatei()) {
    g_Options.SetKeineRuckfrageBeimLoschenMitBilddatei(1);
  }
  ~CNoQuestionPerDocument() { g_Options.SetKeineRuckfrageBeimLoschenMitBilddatei(m_nSaved); }

 private:
  int m_nSaved;
};

// The "Keywort" field of the document's form page, when a project window
// shows that page.
QWidget* ShownKeywordField(const CTreeEntry* entry) {
  // Searches the project windows for a form page that currently shows this entry and takes the
  // first match. The comparison with the page's entry matters, since a window's page may belong to
  // another document. Null when no page shows the entry.
  CMainFrame* frame = GetMainFrame();
  if (!frame || !entry) return nullptr;
  for (QMdiSubWindow* window : frame->MdiArea()->subWindowList()) {
    auto* child = dynamic_cast<CChildFrame*>(window);
    CProjectTree* tree = child ? child->GetTreeView() : nullptr;
    CTreeFormView* page = tree ? tree->GetFormPage() : nullptr;
    if (page && page->GetPageEntry() == entry)
      return page->GetDlgItem(CDokumentendatei_Dialog::kIdKeywort);
  }
  return nullptr;
}

// The cursor behind the field's text, with the text scrolled to it.
void PlaceCursorAtEnd(QWidget* field) {
  // The field may be any of three Qt editors. They share no base class with cursor calls, so each
  // is tried by its own cast; another kind of widget is left as it is.
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    // A zero-length selection drops any marked text, so that typing does not replace it. For a
    // text of 8 characters both calls use position 8, behind the last one.
    line->setSelection(static_cast<int>(line->text().size()), 0);
    line->setCursorPosition(static_cast<int>(line->text().size()));
  } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
    text->moveCursor(QTextCursor::End);
    text->ensureCursorVisible();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
    plain->moveCursor(QTextCursor::End);
    plain->ensureCursorVisible();
  }
}

// The field gets the focus, with the cursor behind its text; once more
// after the focus event, where a field may put its cursor elsewhere.
void FocusAtEnd(QWidget* field) {
  field->setFocus(Qt::OtherFocusReason);
  PlaceCursorAtEnd(field);
  // The zero timer fires once control is back in the event loop. Giving the field as context
  // cancels the call if the field is destroyed before then, which keeps the captured pointer
  // valid.
  QTimer::singleShot(0, field, [field] { PlaceCursorAtEnd(field); });
}

}  // namespace

// --- Command scripts ------------------------------------------------------------

ICommandScriptRunner::~ICommandScriptRunner() = default;

void SetCommandScriptRunner(ICommandScriptRunner* runner) {
  // Only the pointer is kept: the runner stays the caller's and must outlive its use here, or be
  // taken back by setting null.
  g_pScriptRunner = runner;
}

ICommandScriptRunner& GetCommandScriptRunner() {
  return g_pScriptRunner ? *g_pScriptRunner : g_standInRunner;
}

QString CommandScriptPath(const QString& fileName) {
  // The script folder is read from the options on each call, so a changed setting counts from the
  // next command on.
  return ResolvePath(g_Options.GetScriptverzeichnis(), fileName);
}

bool RunScriptOrAction(const QString& scriptFile, const std::function<void()>& action) {
  const QString path = CommandScriptPath(scriptFile);
  // True is returned only when the file exists and the runner reports success. A runner that
  // returns false leads to the built-in action just as a missing file does, and the result is then
  // false although the action ran.
  if (FileExists(path) && GetCommandScriptRunner().RunScriptFile(path)) return true;
  if (action) action();
  return false;
}

// The one table behind the raster view commands: MapMainFrameCommands maps a handler for each row,
// and the row's id is also what RunRasterViewCommand gets when no script takes over.
const std::vector<CRasterViewScript>& RasterViewScripts() {
  // "links" looks for the script named "Right" and "rechts" for "Left": the
  // pairing the scripts in the field rely on.
  static const std::vector<CRasterViewScript> scripts = {
      {ID_DOKUMENTENANSICHT_GESAMTANSICHT, "OnZoomTotal.scr"},
      {ID_DOKUMENTENANSICHT_GESAMTBREITE, "OnZoomWidth.scr"},
      {ID_DOKUMENTENANSICHT_GESAMTHOEHE, "OnZoomHeight.scr"},
      {ID_DOKUMENTENANSICHT_ZOOM_PLUS, "OnZoomPlus.scr"},
      {ID_DOKUMENTENANSICHT_ZOOM_MINUS, "OnZoomMinus.scr"},
      {ID_DOKUMENTENANSICHT_ZOOM_RECHTECK, "OnZoomWindow.scr"},
      {ID_DOKUMENTENANSICHT_PIXEL, "OnZoomPixel.scr"},
      {ID_DOKUMENTENANSICHT_ZEICHENKOPF, "OnZoomIndexing.scr"},
      {ID_DOKUMENTENANSICHT_ABBRECHEN, "OnZoomCancel.scr"},
      {ID_DOKUMENTENANSICHT_VORHERIGE, "OnZoomBack.scr"},
      {ID_DOKUMENTENANSICHT_INVERTIEREN, "OnInvert.scr"},
      {ID_DOKUMENTENANSICHT_SPIEGELN_HORZ, "OnFlipHorz.scr"},
      {ID_DOKUMENTENANSICHT_SPIEGELN_VERT, "OnFlipVert.scr"},
      {ID_DOKUMENTENANSICHT_DREHUNG_90_LINKS, "OnRotate90Right.scr"},
      {ID_DOKUMENTENANSICHT_DREHUNG_90_RECHTS, "OnRotate90Left.scr"},
      {ID_DOKUMENTENANSICHT_DREHUNG_180, "OnRotate180.scr"},
      {ID_DOKUMENTENANSICHT_AUSRICHTEN, "OnRotateAuto.scr"},
  };
  return scripts;
}

// --- The tree commands ----------------------------------------------------------------

void RebuildKeywordIndex(IShellPanes& panes, bool wholeProject) {
  // Clearing comes before the check for a selected entry, so without a selection the index pane
  // ends up empty instead of showing old keywords.
  if (panes.HasIndexPane()) panes.ClearIndex();
  if (!g_pShownEntry) return;
  if (!wholeProject) {
    panes.RebuildIndex(g_pShownEntry);
  } else if (auto* project = dynamic_cast<CMero_Dokument*>(g_pShownEntry->GetRootDocument())) {
    // The whole project is rebuilt from its root entry, wherever the selection lies in the tree.
    // If the root is no CMero_Dokument, the index just stays cleared.
    panes.RebuildIndex(project->GetRootEntry());
  }
}

void FindBlankPages() {
  if (!g_pShownEntry) return;
  // Declared before the request, which keeps a bare pointer to the popup; locals are destroyed in
  // reverse order, so the popup outlives the request.
  std::unique_ptr<IProgressPopup> popup = CreateProgressPopup(QStringLiteral("Suche"));
  CFindBlankPagesRequest request;
  request.SetPopup(popup.get());
  RunDocumentPass(*g_pShownEntry, request, *popup);
  // The popup is gone once the pass ends: the messages pane keeps the
  // outcome.
  AddMessageLine(QStringLiteral("Leere Seiten finden"),
                 BlankPageProgressText(request.GetExamined(), request.GetBlankPages()),
                 g_pShownEntry);
}

QString PurgeQuestion(int count) {
  // German needs its own singular sentence, so a count of 1 has a fixed text, while 3 gives "3 zum
  // Löschen markierte Dokumente ...". Zero does not get here, since the purge returns before
  // asking.
  if (count == 1)
    return QStringLiteral(
        "Ein zum Löschen markiertes Dokument mit seiner Datei in den Papierkorb verschieben?");
  return QStringLiteral(
             "%1 zum Löschen markierte Dokumente mit ihren Dateien in den Papierkorb verschieben?")
      .arg(count);
}

int PurgeDocumentsMarkedForDeletion(QWidget* parent) {
  if (!g_pShownEntry) return 0;
  // The purge has two stages: the request first collects the marked documents, then, after one
  // question for all of them, each is deleted in turn. Deleting while the request still walks the
  // tree would change the tree under it.
  CPurgeDocumentsRequest request;
  g_pShownEntry->HandleRequest(&request);
  CWatchedDocuments collected;
  for (CObject* object : request.GetCollected()) {
    // The request collects plain CObject pointers. The runtime class check is what makes the
    // static_cast below valid.
    if (object && object->IsKindOf(RUNTIME_CLASS(CDokumentendatei)))
      collected.Add(static_cast<CDokumentendatei*>(object));
  }
  const int count = static_cast<int>(collected.Documents().size());
  if (count == 0) return 0;
  // Nobody to ask: nothing is deleted.
  if (!ui::CanPrompt() ||
      ui::MessageBox(PurgeQuestion(count), ui::MB_YESNO | ui::MB_ICONQUESTION, parent) != ui::IDYES)
    return 0;

  int removed = 0;
  // Set only after the user agreed, since the single question above stands for all documents. It
  // lasts to the end of the function, also past an exception.
  CNoQuestionPerDocument noQuestion;
  // The loop variable is a reference to the slot in the list, not a copy, so a document deleted
  // during its own turn is seen as null by the check before DeleteWithFile.
  for (CDokumentendatei*& document : collected.Documents()) {
    if (!document) continue;
    try {
      // The view lets go of the file before it moves.
      DocumentServicesOf(document).ReleaseShownDocument();
      const QString path = document->GetFullPath();
      // If there is no file at the path, the trash step is skipped and the entry is still deleted.
      if (QFileInfo(path).isFile() && !MoveFileToTrash(QFile::encodeName(path).toStdString())) {
        ReportError(QString(),
                    QStringLiteral("Die Datei %1 kann nicht in den Papierkorb verschoben werden.")
                        .arg(path),
                    TRUE);
        // The file could not be moved, so its entry stays in the project and is not counted.
        continue;
      }
      // The file is in the trash: the deletion takes the entry and gives
      // the folder its number back.
      if (document && document->DeleteWithFile()) ++removed;
    } catch (const CException&) {
      // That document stays; the others go on.
    }
  }
  // Counts only deletions that reported success. With 5 documents collected, one unmovable file
  // and one that raised, the result is 3.
  return removed;
}

void NewParallelFolder(QWidget* parent) {
  if (!g_pShownEntry) return;
  CParallelFolderRequest request;
  // With the option off no dialog appears and the request goes out without a name. Cancelling the
  // dialog has the same effect: the request is still sent, just unnamed.
  if (g_Options.GetBeiParallelenOrdnerNamePerDialogErfassen()) {
    CNameDesOrdners name;
    if (name.Edit(parent)) request.SetNewName(name.GetText());
  }
  g_pShownEntry->HandleRequestUp(&request);
}

void CaptureNextKeyword(IShellPanes& panes) {
  if (!panes.IsPaneVisible(CMainFrame::kSuchfenster)) return;
  // This call moves the search pane's position, so it comes after the visibility check: a hidden
  // pane must not lose its place.
  CTreeEntry* entry = panes.MoveToNextSearchResult();
  if (!entry) return;
  // The entry has to be shown first, because ShownKeywordField finds the field only on a form page
  // that already shows this entry.
  entry->ShowEntry(FALSE);
  if (QWidget* field = ShownKeywordField(entry)) FocusAtEnd(field);
}

// --- The document-view pane -------------------------------------------------------------

bool CanTurnShownPage(const IShellPanes& panes, int delta) {
  const QString file = panes.GetShownFile();
  if (file.isEmpty() || !QFileInfo(file).isFile()) return false;
  const int page = panes.GetShownPage();
  // Pages count from 0. With 3 pages and page 2 shown, forward tests 2 < 2 and is refused, while
  // back tests 2 > 0 and is allowed. Only the sign of delta is looked at, so callers must step by
  // one page.
  return delta < 0 ? page > 0 : page < panes.GetPageCount() - 1;
}

void TurnShownPage(IShellPanes& panes, int delta) {
  // A key that reaches the command past the first or last page does nothing.
  if (!CanTurnShownPage(panes, delta)) return;
  panes.OpenFile(panes.GetShownFile(), panes.GetShownPage() + delta);
  // Runs after the new page was opened, so the script finds that page in the view. Its result is
  // not used, as the page has been turned either way.
  const QString script = CommandScriptPath(QStringLiteral("OnRaster.scr"));
  if (FileExists(script)) GetCommandScriptRunner().RunScriptFile(script);
}

// --- Help -------------------------------------------------------------------------------

void OpenHelpFile(QWidget* parent) {
  const QString path = g_strHelpPath;
  // Checked here as well as in the command's update, since the file may vanish between the two.
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    ui::MessageBox(QStringLiteral("Die Hilfedatei %1 wurde nicht gefunden.").arg(path),
                   ui::MB_OK | ui::MB_ICONEXCLAMATION, parent);
    return;
  }
  // Follows the ShellExecute convention, where a value of 32 or less means that the start failed.
  if (ShellOpen(QFile::encodeName(path).toStdString()) <= 32) {
    ui::MessageBox(QStringLiteral("Die Hilfedatei %1 kann nicht geöffnet werden.").arg(path),
                   ui::MB_OK | ui::MB_ICONEXCLAMATION, parent);
  }
}

QString MakersWebAddress() {
  return QString::fromStdString(
      GetProfileString("Settings", "Webadresse", "https://www.vanto.de/"));
}

void OpenMakersSite() {
  ShellOpen(MakersWebAddress().toStdString());
}

// --- The map ----------------------------------------------------------------------------

void MapMainFrameCommands(CMainFrame& frame) {
  auto enabled = [](ui::CCmdUI& state) { state.Enable(); };
  // The check mark follows the frame's back-side flag, read anew at each update rather than when
  // the command is mapped.
  auto checkedWhileBackSide = [&frame](ui::CCmdUI& state) {
    state.Enable();
    state.SetCheck(frame.GetBackSideFlag() ? 1 : 0);
  };
  // Handlers run long after this function has returned. They may hold the frame by reference, but
  // locals must be captured by value; this helper itself may capture by reference because it is
  // only called in here.
  auto map = [&](unsigned id, std::function<void()> command, bool backSideCheck = false) {
    frame.MapCommand(id, std::move(command));
    if (backSideCheck) {
      frame.MapUpdate(id, checkedWhileBackSide);
    } else {
      frame.MapUpdate(id, enabled);
    }
  };

  // "&Datei"
  map(ID_DATEI_DRUCKEN, [&frame] {
    // The control is fetched when the command runs, not when it is mapped, so a change of panes is
    // noticed. Without a control nothing is printed.
    if (IZevActiveFormX* control = frame.GetShellPanes().GetViewerControl()) control->Print();
  });

  // "&Bearbeiten"
  map(ID_BEARBEITEN_ALLES_DEMARKIEREN, [] {
    CUnmarkAllRequest request;
    SendToSelectedRoot(request);
  });
  map(ID_BEARBEITEN_LETZTE_MAPPE, [] {
    if (CMappe* bundle = CMappe::GetLastShownBundle()) bundle->ShowEntry(TRUE);
  });
  map(ID_BEARBEITEN_LETZTE_DATEI, [] {
    if (g_pLastShownDocument) g_pLastShownDocument->ShowEntry(TRUE);
  });
  // The refresh is put into the job queue and not done inside the menu handler.
  map(ID_BEARBEITEN_AKTUALISIEREN,
      [&frame] { CJobQueue::Instance().AddJob(new jbAktualisieren(frame.GetProjectPanes())); });
  map(ID_BEARBEITEN_DOKUMENT_BEARBEITEN, [] {
    COpenForEditRequest request;
    SendUpFromSelected(request);
  });
  map(ID_BEARBEITEN_ORDNER_IM_EXPLORER, [] {
    COpenInExplorerRequest request;
    SendUpFromSelected(request);
  });

  // "&Erfassen"
  map(ID_ERFASSEN_DOKUMENT_OK, [] {
    CDocumentOkRequest request;
    SendDownFromSelected(request);
  });
  map(
      ID_ERFASSEN_DOKUMENT_NICHT_OK,
      [] {
        CDocumentNotOkRequest request;
        SendDownFromSelected(request);
      },
      true);
  map(
      ID_ERFASSEN_LEERE_SEITEN, [] { FindBlankPages(); }, true);
  map(
      ID_ERFASSEN_LOESCHEN_ENTFERNEN, [&frame] { PurgeDocumentsMarkedForDeletion(&frame); }, true);
  map(ID_ERFASSEN_INF_DATEIEN, [] {
    CWriteInfFilesRequest request;
    SendDownFromSelected(request);
  });
  map(ID_ERFASSEN_LOESCHEN_MIT_BILDDATEI, [] {
    CDeleteWithFileRequest request;
    SendUpFromSelected(request);
  });
  map(
      ID_ERFASSEN_PARALLELER_ORDNER, [&frame] { NewParallelFolder(&frame); }, true);
  map(ID_ERFASSEN_NAECHSTES_KEYWORD, [&frame] { CaptureNextKeyword(frame.GetShellPanes()); });
  map(ID_ERFASSEN_WIEDER_ZUR_TEXTERKENNUNG, [] {
    CRequeueOcrRequest request;
    SendToSelectedRoot(request);
  });

  // "&Extras"
  map(ID_EXTRAS_INDEX_ERNEUERN, [&frame] { RebuildKeywordIndex(frame.GetShellPanes(), true); });
  map(ID_EXTRAS_INDEX_ERNEUERN_EINTRAG,
      [&frame] { RebuildKeywordIndex(frame.GetShellPanes(), false); });

  // "&Dokumentenansicht": each a script's or the control's.
  for (const CRasterViewScript& command : RasterViewScripts()) {
    const unsigned id = command.id;
    // The row and its id are copied into the handler. The inner lambda is used only if
    // RunScriptOrAction finds no script that succeeds.
    map(id, [&frame, command, id] {
      RunScriptOrAction(QString::fromLatin1(command.script), [&frame, id] {
        CZevActiveFormX control;
        control.Attach(frame.GetShellPanes().GetViewerControl());
        RunRasterViewCommand(control, id);
      });
    });
  }
  for (const auto& [id, delta] : {std::pair{ID_DOKUMENTENANSICHT_SEITE_ZURUECK, -1},
                                  std::pair{ID_DOKUMENTENANSICHT_SEITE_VOR, 1}}) {
    // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
    const int step = delta;
    frame.MapCommand(id, [&frame, step] { TurnShownPage(frame.GetShellPanes(), step); });
    // Uses the same test as TurnShownPage, so the button is greyed exactly where the command would
    // do nothing.
    frame.MapUpdate(id, [&frame, step](ui::CCmdUI& state) {
      state.Enable(CanTurnShownPage(frame.GetShellPanes(), step));
    });
  }

  // "&Fenster": the calendar and the index do more once they are shown.
  const struct {
    unsigned command;
    int pane;
    std::function<void()> afterShowing;
  } switches[] = {
      {ID_FENSTER_TERMINKALENDER, CMainFrame::kKalender,
       [&frame] {
         frame.GetShellPanes().RefreshCalendar();
         frame.GetShellPanes().ShowCalendarToday();
       }},
      {ID_FENSTER_INDEX, CMainFrame::kIndex,
       [&frame] { frame.HandleCommand(ID_EXTRAS_INDEX_ERNEUERN); }},
  };
  for (const auto& paneSwitch : switches) {
    const int pane = paneSwitch.pane;
    // The table is a local of this function, so the handler takes its own copy of the follow-up
    // step.
    const std::function<void()> afterShowing = paneSwitch.afterShowing;
    frame.MapCommand(paneSwitch.command, [&frame, pane, afterShowing] {
      // Must be read before the toggle. A hidden calendar gives false, is then shown and
      // refreshed; a visible one gives true, is hidden, and the follow-up is skipped.
      const bool wasShown = frame.IsPaneVisible(pane);
      frame.TogglePane(pane);
      // Paints at once instead of waiting for the event loop, so the new layout is drawn before a
      // follow-up such as rebuilding the index begins.
      frame.repaint();
      if (!wasShown) afterShowing();
    });
  }

  // The kit's window manager and customisation window.
  map(ID_FENSTER_FENSTERVERWALTUNG, [&frame] { ShowWindowManager(&frame); });
  map(ID_FENSTER_ANSICHT_EINSTELLEN, [&frame] { ShowToolbarCustomize(&frame); });

  // "&Hilfe"
  map(ID_HILFE_KONTEXTHILFE, [&frame] { OpenHelpFile(&frame); });
  // Without a help file the command (and F1) stands greyed: there is
  // nothing it could show.
  frame.MapUpdate(ID_HILFE_KONTEXTHILFE, [](ui::CCmdUI& state) {
    // Looked up at each update, so a help file that appears or disappears while the program runs
    // changes the menu entry too.
    state.Enable(!g_strHelpPath.isEmpty() && QFileInfo(g_strHelpPath).isFile());
  });
  map(ID_HILFE_INTERNET, [] { OpenMakersSite(); });
}
