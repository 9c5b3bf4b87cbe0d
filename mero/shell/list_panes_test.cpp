#include "mero/shell/list_panes.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/job.h"
#include "mero/panes/appointments_pane.h"
#include "mero/panes/index_pane.h"
#include "mero/panes/messages_pane.h"
#include "mero/panes/pane_fill.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/pane_services.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/date_utils.h"
#include "mero/services/widget_test_support.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/mero_app.h"
#include "mero/shell/program_test_support.h"
#include "platform/registry/profile.h"

#include <QDockWidget>

#include <memory>

namespace {

class ListPanesTest : public ProgramTest {
 protected:
  void TearDown() override {
    g_pShownEntry = nullptr;
    ProgramTest::TearDown();
  }
  static void RunJobs() {
    for (int i = 0; i < 10 && !CJobQueue::Instance().IsEmpty(); ++i) CJobQueue::Instance().Step();
  }
};

// The main frame's list panes with a dated document with keywords: the
// refresh job fills the calendar, "&Terminkalender" shows the document's
// row under today, "&Index erneuern" lists its keywords.
TEST_F(ListPanesTest, TheFramesListPanesShowTheProject) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 800);
  auto* calendar = dynamic_cast<CKalenderBar*>(frame->GetPaneContent(CMainFrame::kKalender));
  ASSERT_NE(calendar, nullptr);
  EXPECT_NE(dynamic_cast<CMeldungenBar*>(frame->GetPaneContent(CMainFrame::kMeldungen)), nullptr);
  auto* index = dynamic_cast<CIndexBar*>(frame->GetPaneContent(CMainFrame::kIndex));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(frame->FindPane(CMainFrame::kMeldungen)->windowTitle(), QStringLiteral("Meldungen"));

  // The new project queued the refresh: the calendar's days stand.
  RunJobs();
  CTerminListctrl& list = *calendar->GetTerminList();
  EXPECT_GT(list.GetItemCount(), 740);
  const COleDateTime now = GetCurrentDateTime();
  const int today = list.FindDayRow(now);
  ASSERT_GE(today, 0);

  // A dated document in the project's directory, selected in the tree.
  ASSERT_EQ(frame->Projects().size(), 1u);
  CMero_Dokument* project = frame->Projects()[0];
  CObArray* directories = project->GetProjekt()->GetVerzeichnis();
  ASSERT_TRUE(directories && directories->GetSize() > 0);
  auto* directory = static_cast<CVerzeichnis*>(directories->GetAt(0));
  auto* document = new CDokumentendatei;
  document->SetBezeichnung(QStringLiteral("Rechnung Meier"));
  document->SetDatumsangabe(TRUE);
  document->SetDatum(TruncatedDate(now));
  document->SetKeywort(QStringLiteral("Rechnung;Akte"));
  document->AddChild(directory->ListRef(CVerzeichnis::kDokumentendatei), directory, FALSE);
  g_pShownEntry = directory;

  // Hidden and shown again: the calendar asks the project.
  ASSERT_TRUE(frame->IsPaneVisible(CMainFrame::kKalender));
  frame->HandleCommand(ID_FENSTER_TERMINKALENDER);
  EXPECT_FALSE(frame->IsPaneVisible(CMainFrame::kKalender));
  frame->HandleCommand(ID_FENSTER_TERMINKALENDER);
  EXPECT_TRUE(frame->IsPaneVisible(CMainFrame::kKalender));
  ASSERT_EQ(list.GetItemEntry(today + 1), document);
  EXPECT_EQ(list.GetItemText(today + 1, 3), QStringLiteral("Dokument"));
  EXPECT_EQ(list.GetItemText(today + 1, 5), QStringLiteral("Datum"));

  frame->HandleCommand(ID_EXTRAS_INDEX_ERNEUERN);
  ASSERT_EQ(index->GetList()->GetItemCount(), 2);
  EXPECT_EQ(index->GetList()->GetItemText(0, 0), QStringLiteral("Akte"));
  EXPECT_EQ(index->GetList()->GetItemText(1, 0), QStringLiteral("Rechnung"));
  // For the selected entry alone; without one the list stays empty.
  g_pShownEntry = nullptr;
  frame->HandleCommand(ID_EXTRAS_INDEX_ERNEUERN_EINTRAG);
  EXPECT_EQ(index->GetList()->GetItemCount(), 0);

  // The caption bar through the pane services.
  frame->GetProjectPanes().ShowCaptionText(QStringLiteral("Lese Ordner"));
  EXPECT_EQ(frame->GetCaptionText(), QStringLiteral("Lese Ordner"));

  AddScriptMessage(QStringLiteral("WRITE"), QStringLiteral("Hallo"));
  frame->FindPane(CMainFrame::kKalender)->raise();
  ProcessEvents();
  EXPECT_TRUE(frame->grab().toImage().save(
      widget_test::OutputFile(QStringLiteral("main_frame_list_panes.png"))));
}

// "Aktualisieren" with nothing selected in the tree (as after opening a
// project) refills the calendar from the active project window: it never
// leaves the calendar of an open project empty; and a hidden calendar is
// refreshed once its pane shows again.
TEST_F(ListPanesTest, ARefreshNeverEmptiesTheCalendarOfAnOpenProject) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 800);
  RunJobs();
  auto* calendar = dynamic_cast<CKalenderBar*>(frame->GetPaneContent(CMainFrame::kKalender));
  ASSERT_NE(calendar, nullptr);
  CTerminListctrl& list = *calendar->GetTerminList();
  CMero_Dokument* project = frame->Projects()[0];
  auto* directory = static_cast<CVerzeichnis*>(project->GetProjekt()->GetVerzeichnis()->GetAt(0));
  auto* document = new CDokumentendatei;
  document->SetBezeichnung(QStringLiteral("Vertrag"));
  document->SetDatumsangabe(TRUE);
  const COleDateTime day = TruncatedDate(GetCurrentDateTime()) + 2.0;
  document->SetDatum(day);
  document->AddChild(directory->ListRef(CVerzeichnis::kDokumentendatei), directory, FALSE);
  g_pShownEntry = nullptr;
  const auto rowOfDocument = [&] {
    const int row = list.FindDayRow(day);
    return row >= 0 && row + 1 < list.GetItemCount() && list.GetItemEntry(row + 1) == document;
  };
  frame->HandleCommand(ID_BEARBEITEN_AKTUALISIEREN);
  RunJobs();
  EXPECT_TRUE(rowOfDocument());

  // Hidden, the refresh waits; shown again, the rows are there.
  frame->HandleCommand(ID_FENSTER_TERMINKALENDER);
  ASSERT_FALSE(frame->IsPaneVisible(CMainFrame::kKalender));
  frame->HandleCommand(ID_BEARBEITEN_AKTUALISIEREN);
  RunJobs();
  EXPECT_FALSE(rowOfDocument());
  frame->FindPane(CMainFrame::kKalender)->show();
  ProcessEvents();
  EXPECT_TRUE(rowOfDocument());
}

}  // namespace
