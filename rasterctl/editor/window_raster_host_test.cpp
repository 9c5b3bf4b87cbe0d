// The raster program's answers to the engine: its message boxes are
// captioned by their kind.
#include "rasterctl/editor/window_raster_host.h"

#include <gtest/gtest.h>

#include "platform/ui/prompt.h"

namespace {

TEST(WindowRasterHost, MessagesAreCaptionedByTheirKind) {
  // Takes the place of the interactive prompt that ShowMessage reaches through ui::Prompt(), so no
  // box opens.
  ui::CScriptedPrompt prompt;
  TWindowRasterHost host;
  const struct {
    TMessageKind kind;
    const char* caption;
    unsigned icon;
  } cases[] = {{TMessageKind::Error, "Fehler", ui::MB_ICONERROR},
               {TMessageKind::Information, "Information", ui::MB_ICONINFORMATION},
               {TMessageKind::Warning, "Warnung", ui::MB_ICONWARNING}};
  for (const auto& c : cases) {
    // The answer has to be queued before the call, since ShowMessage asks for it at once.
    prompt.AnswerMessage(ui::IDOK);
    host.ShowMessage(c.kind, "Zu wenig Speicherplatz");
    // Asserted and not merely expected: back() on an empty list would be undefined.
    ASSERT_FALSE(prompt.Questions().empty());
    const auto& asked = prompt.Questions().back();
    EXPECT_EQ(asked.caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(asked.text, QStringLiteral("Zu wenig Speicherplatz"));
    EXPECT_EQ(asked.type, ui::MB_OK | c.icon);
  }
}

}  // namespace
