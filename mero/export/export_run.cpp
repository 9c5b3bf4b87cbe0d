// The export run of CExport: the file of the documents that meet the
// conditions, then the definition's program.
#include "mero/documents/dokumentendatei.h"
#include "mero/export/export_column.h"
#include "mero/export/export_definition.h"
#include "mero/export/export_format.h"
#include "mero/export/export_output.h"
#include "mero/export/export_requests.h"
#include "mero/export/export_trust.h"
#include "mero/framework/document.h"
#include "mero/framework/progress.h"
#include "mero/panes/pane_fill.h"
#include "mero/services/error_window.h"
#include "mero/services/process_utils.h"
#include "mero/services/run_guard.h"
#include "platform/mfc/exception.h"
#include "platform/ui/prompt.h"
#include "platform/win/stored_path.h"

#include <QFileInfo>

#include <vector>

namespace {

// One run at a time: the program's wait keeps the windows alive, and a
// second "&Exportieren" meanwhile must not write the same file.
bool g_bRunning = false;

// The title of the run's progress popup.
const QString& Caption() {
  static const QString caption = QStringLiteral("Export");
  return caption;
}

void Report(const QString& text) {
  ReportError(QString(), text, FALSE);
}

// The documents of the tree below root, in tree order; a document's own
// lists (its follow-ups and sequel pages) are part of it.
std::vector<CTreeEntry*> CollectDocuments(CTreeEntry* root) {
  std::vector<CTreeEntry*> documents;
  std::vector<CTreeEntry*> stack{root};
  while (!stack.empty()) {
    CTreeEntry* entry = stack.back();
    stack.pop_back();
    if (dynamic_cast<CDokumentendatei*>(entry)) {
      documents.push_back(entry);
      continue;
    }
    // Children in reverse onto the stack, so that they come out in order.
    for (int a = entry->GetChildArrayCount() - 1; a >= 0; --a) {
      CObArray* array = entry->GetChildArray(a);
      if (!array) continue;
      for (qsizetype i = array->GetSize() - 1; i >= 0; --i)
        if (CObject* child = array->GetAt(i)) stack.push_back(static_cast<CTreeEntry*>(child));
    }
  }
  return documents;
}

// Starts the program; with wait, waits while the windows stay alive.
// Failures are reported.
void StartProgramAfterExport(const QStringList& argv, bool wait) {
  CProcessRunner runner;
  if (!runner.Start(argv)) {
    Report(QStringLiteral("Das Programm %1 konnte nicht gestartet werden (Fehler %2).")
               .arg(argv.first())
               .arg(runner.GetLastErrorCode()));
    return;
  }
  if (!wait) return;
  runner.WaitForEnd();
  if (runner.GetExitCode() != 0)
    Report(QStringLiteral("Das Programm %1 endete mit dem Fehlercode %2.")
               .arg(argv.first())
               .arg(runner.GetExitCode()));
}

}  // namespace

BOOL CExport::RunExport() {
  const CRunGuard guard(g_bRunning);
  if (!guard.Owns()) {
    Report(QStringLiteral("Es läuft bereits ein Export."));
    return FALSE;
  }
  // The definition's own file: no other entry on the way up decides it.
  QString path = GetDateiname().trimmed();
  if (IsWindowsFormPath(path.toStdString()))
    path = QString::fromStdString(MapStoredPath(path.toStdString()));
  if (path.isEmpty()) {
    Report(QStringLiteral("Für diesen Export ist keine Datei angegeben."));
    return FALSE;
  }
  if (QFileInfo::exists(path) && !WasWrittenByExport(path) && !IsExportTargetConfirmed(path)) {
    if (!ui::AskYesNoCautiously(
            QStringLiteral("Die Datei %1 wurde nicht von einem Export geschrieben. Soll sie "
                           "überschrieben werden?")
                .arg(path)))
      return FALSE;
    ConfirmExportTarget(path);
  }

  const QString separator(ExportSeparatorOf(GetTrennzeichen()));
  std::vector<CExport_Feld*> columns;
  std::vector<CExport_Feld*> conditioned;
  if (CObArray* list = GetColumnList())
    for (CObject* object : *list)
      if (auto* column = dynamic_cast<CExport_Feld*>(object)) {
        columns.push_back(column);
        column->PrepareValues(CDokumentendatei::Info());
        if (column->GetConditionList() && !column->GetConditionList()->IsEmpty())
          conditioned.push_back(column);
      }
  CTreeEntry* root = this;
  while (root->GetParent()) root = root->GetParent();
  const std::vector<CTreeEntry*> documents = CollectDocuments(root);

  std::unique_ptr<IProgressPopup> popup = CreateProgressPopup(Caption());
  popup->SetRange(0, static_cast<int>(documents.size()), 1);
  popup->SetText(path);
  popup->ShowIfHidden();
  CEventPump pump(50);
  int exported = 0;
  try {
    CExportOutput out(path);
    if (GetKopfzeileErstellen()) {
      CExportHeaderRequest header;
      header.SetSeparator(separator);
      header.SetQuoted(GetMitAnfuehrungsstrichen());
      header.SetExtra1(GetExtra1());
      header.SetExtra2(GetExtra2());
      header.SetExtra3(GetExtra3());
      header.SetArchive(&out);
      // A column that fails here ends the run: no file with a broken header.
      for (CExport_Feld* column : columns) column->HandleRequest(&header);
      out.Write(QStringLiteral("\r\n"));
    }
    CExportRowRequest rows;
    rows.SetExport(this);
    rows.SetSeparator(separator);
    rows.SetQuoted(GetMitAnfuehrungsstrichen());
    rows.SetExtra1(GetExtra1());
    rows.SetExtra2(GetExtra2());
    rows.SetExtra3(GetExtra3());
    rows.SetArchive(&out);
    HandleRequestUp(&rows);

    CExportValueRequest values;
    values.SetSeparator(separator);
    values.SetQuoted(GetMitAnfuehrungsstrichen());
    values.SetArchive(&out);
    for (size_t i = 0; i < documents.size(); ++i) {
      if ((i & 63) == 0) {
        popup->SetPos(static_cast<int>(i));
        pump.Maybe();
        if (popup->IsCancelled()) {
          out.Abort();
          return FALSE;
        }
      }
      if (!conditioned.empty()) {
        CExportConditionRequest check;
        check.SetEntry(documents[i]);
        for (CExport_Feld* column : conditioned) {
          column->HandleRequest(&check);
          if (!check.GetPass()) break;
        }
        if (!check.GetPass()) continue;
      }
      values.SetEntry(documents[i]);
      values.SetFirstColumn(TRUE);
      for (CExport_Feld* column : columns) column->AnswerValueRequest(values);
      out.WriteChar('\r');
      out.WriteChar('\n');
      ++exported;
    }
    popup->SetPos(static_cast<int>(documents.size()));
    if (popup->IsCancelled()) {
      out.Abort();
      return FALSE;
    }
    out.Commit();
  } catch (const CUserException&) {
    return FALSE;
  } catch (const CFileException& e) {
    Report(QStringLiteral("Die Exportdatei %1 konnte nicht geschrieben werden: %2")
               .arg(path, e.m_strDetail.isEmpty() ? e.GetErrorMessage() : e.m_strDetail));
    return FALSE;
  } catch (const CException& e) {
    Report(
        QStringLiteral("Der Export nach %1 wurde abgebrochen: %2").arg(path, e.GetErrorMessage()));
    return FALSE;
  }
  popup.reset();
  RecordExportWritten(path);
  // The popup is gone: the messages pane keeps what was written.
  AddMessageLine(QStringLiteral("Export"),
                 exported == 1
                     ? QStringLiteral("Ein Dokument nach %1 exportiert.").arg(path)
                     : QStringLiteral("%1 Dokumente nach %2 exportiert.").arg(exported).arg(path),
                 this);

  if (!GetProgrammStarten()) return TRUE;
  const QStringList argv = GetProgramArguments();
  if (argv.isEmpty()) return TRUE;
  const bool wait = GetWarten() != FALSE;
  if (!IsExportProgramConfirmed(argv)) {
    if (!ui::AskYesNoCautiously(
            QStringLiteral("Nach dem Export soll dieses Programm gestartet werden:\n\n%1\n\n"
                           "Soll es gestartet werden?")
                .arg(ShownCommandLine(argv))))
      return TRUE;
    ConfirmExportProgram(argv);
  }
  // From here on nothing of the definition is used: while the program
  // runs, the windows stay alive and the entry may go.
  StartProgramAfterExport(argv, wait);
  return TRUE;
}
