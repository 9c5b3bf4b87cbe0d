/*
 * Maps numeric help contexts to HTML pages and shows them in one text browser window shared by the
 * whole process. A request runs from the F1 shortcut or another caller through HelpRequest, which
 * builds "<folder>::/<page>", to CallHtmlHelp, which splits it again, falls back to the contents
 * page if need be and loads the file. Window and Tried are the only lasting state: the first
 * display sets them, and FreeHtmlHelp resets them.
 */
#include "rasterctl/standalone/help_topics.h"

#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"

#include <QApplication>
#include <QFileInfo>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <cstdio>

namespace {

// Name is the page name without section prefix and suffix; GetHelpTopicFile adds both.
struct TTopic {
  int32_t Context;
  const char* Name;
};

// The search takes the first match, so a context entered twice would hide its later row. A name
// may repeat across sections: "werkzeugkasten" under 5120 and 6010 leads to two pages, as the
// prefix differs.
constexpr TTopic kTopics[] = {
    {1010, "neuesraster"},
    {1015, "scannen"},
    {1020, "preview"},
    {1030, "importraster"},
    {1040, "exportraster"},
    {1050, "exportdxf"},
    {1060, "drucken"},
    {1065, "batch"},
    {1068, "indexing"},
    {1070, "vorgaben"},
    {1080, "beenden"},
    {2010, "wiederholen"},
    {2020, "rueckgaengig"},
    {2030, "ausschneiden"},
    {2040, "kopieren"},
    {2050, "einfuegen"},
    {2060, "loeschen"},
    {2070, "kopierenin"},
    {2080, "kopierennach"},
    {2090, "einfuegenaus"},
    {2100, "teilrastererzeugen"},
    {2105, "teilrastererzeugen-loeschen"},
    {2110, "teilrasteruebernehmen"},
    {2115, "teilrasteruebernehmen-entfernen"},
    {2120, "teilrasterentfernen"},
    {2140, "allesmarkieren"},
    {2150, "letztemarkierung"},
    {2160, "markierungloeschen"},
    {2165, "papierformat"},
    {2170, "messen-polylinie"},
    {3010, "invertieren"},
    {3020, "faerben"},
    {3030, "spiegeln"},
    {3040, "drehen"},
    {3045, "skalieren"},
    {3050, "ausrichten"},
    {3055, "auto-ausrichten"},
    {3060, "zusammenfuegen"},
    {3070, "filtern"},
    {3080, "flecken"},
    {3090, "abschliessen"},
    {3100, "erosion"},
    {3110, "dilatation"},
    {3120, "konturen"},
    {3125, "kalibrieren"},
    {3126, "auto-kalibrieren"},
    {3130, "farbenreduzieren"},
    {3135, "farbtiefe"},
    {3140, "graustufen"},
    {3150, "rasterinfo"},
    {4010, "vektorisieren"},
    {4013, "optionenvektorisierung"},
    {4015, "optionenocr"},
    {4020, "allevektorenloeschen"},
    {4030, "vektorinfo"},
    {4040, "textmodus"},
    {4050, "digitalisieren"},
    {5010, "zoomabbrechen"},
    {5020, "zoomplus"},
    {5030, "zoomminus"},
    {5040, "zoomfenster"},
    {5050, "zoomxy"},
    {5060, "zoomgrenzen"},
    {5070, "voherigeansicht"},
    {5080, "neuzeichnen"},
    {5090, "darstellungteilraster"},
    {5100, "rasteranzeigen"},
    {5110, "vektorenanzeigen"},
    {5115, "punkteanzeigen"},
    {5117, "kleinetexte"},
    {5120, "werkzeugkasten"},
    {5130, "uebersicht-lupe"},
    {5140, "dokumente"},
    {5150, "bilderglaetten"},
    {6010, "werkzeugkasten"},
    {6020, "konstruktionspunkte"},
    {6030, "markierer"},
    {6040, "stift"},
    {6050, "radiergummi"},
    {6060, "stift-radierbreite"},
    {6070, "stiftfarbe"},
    {7010, "masseinheit"},
    {7015, "ursprung"},
    {7020, "dpisetzen"},
    {7030, "georef"},
    {8010, "ueberlappend"},
    {8020, "nebeneinander"},
    {8030, "symboleanordnen"},
    {8040, "alleschliessen"},
    {9010, "hilfe"},
    {9020, "hilfeverwenden"},
    {9025, "module"},
    {9030, "readme"},
    {9040, "info"},
};
constexpr int32_t kTopicCount = static_cast<int32_t>(std::size(kTopics));
// Adding or removing a topic stops the build here until the number is adjusted; the test expects
// the same count.
static_assert(kTopicCount == 94);

constexpr const char* kContentsPage = "index.htm";

// The state of the binding: the window once made, and whether making it
// was tried.
// Made once and kept for the life of the process, as the program's forms
// are.
struct THelpBinding {
  // A plain pointer without an owner object: nothing deletes the window until FreeHtmlHelp does.
  QTextBrowser* Window = nullptr;
  bool Tried = false;
};
THelpBinding& Binding() {
  static THelpBinding binding;
  return binding;
}

bool MakeWindow() {
  THelpBinding& b = Binding();
  if (b.Tried) return b.Window != nullptr;
  // Set before the check below, so a failed attempt is remembered too and later calls return false
  // until FreeHtmlHelp clears the flag.
  b.Tried = true;
  // Qt ends the program when a widget is made without a QApplication. The cast gives null both for
  // no application object and for one without widget support.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  b.Window = new QTextBrowser;
  b.Window->setObjectName(QStringLiteral("Hilfe"));
  b.Window->setWindowTitle(QStringLiteral("Hilfe"));
  // Links are followed inside the window, so the pages can lead to each other without the
  // desktop's browser.
  b.Window->setOpenLinks(true);
  b.Window->setOpenExternalLinks(false);
  b.Window->resize(560, 480);
  return true;
}

}  // namespace

std::string GetHelpTopicFile(int32_t context) {
  for (const TTopic& t : kTopics) {
    if (t.Context != context) continue;
    char section[16];
    // The division drops the topic part: 2105 / 1000 is 2, printed as "02", which gives
    // "html/02_teilrastererzeugen-loeschen.htm".
    std::snprintf(section, sizeof section, "%02d", static_cast<int>(context / 1000));
    return std::string("html/") + section + "_" + t.Name + ".htm";
  }
  return {};
}

const int32_t* HelpContexts(int32_t& count) {
  // The caller gets a pointer to this static array and must not free it; each call refills it with
  // the same values.
  static int32_t contexts[kTopicCount];
  for (int32_t i = 0; i < kTopicCount; ++i) contexts[i] = kTopics[i].Context;
  count = kTopicCount;
  return contexts;
}

std::string HelpFileOf(const std::string& program_folder) {
  return program_folder + kHelpFolderName;
}

intptr_t CallHtmlHelp(QWidget* owner, const std::string& file, int32_t command, intptr_t) {
  THelpBinding& b = Binding();
  // Handled before MakeWindow, so closing never creates a window. close() only hides it, and the
  // next display uses the same one again.
  if (command == HH_CLOSE_ALL) {
    if (b.Window) b.Window->close();
    return 0;
  }
  if (command != HH_DISPLAY_TOPIC && command != HH_DISPLAY_TOC) return 0;
  if (!MakeWindow()) return 0;
  std::string folder = file, page;
  // "hilfe::/html/01_batch.htm" splits into folder "hilfe" and page "html/01_batch.htm"; the 3
  // skips the separator. Without a separator the whole text is the folder and the page stays
  // empty.
  if (const size_t sep = file.find("::/"); sep != std::string::npos) {
    folder = file.substr(0, sep);
    page = file.substr(sep + 3);
  }
  QString path = QString::fromStdString(folder + "/" + page);
  // The empty page is tested on its own because the path would then name the folder itself.
  if (command == HH_DISPLAY_TOC || page.empty() || !QFileInfo(path).isFile())
    path = QString::fromStdString(folder + "/" + kContentsPage);
  QTextBrowser& w = *b.Window;
  w.setSource(QUrl::fromLocalFile(path));
  // Only a hidden window is placed near its owner; one already open stays where the user has put
  // it.
  if (owner && !w.isVisible()) w.move(owner->mapToGlobal(QPoint(40, 40)));
  w.show();
  w.raise();
  return reinterpret_cast<intptr_t>(&w);
}

QTextBrowser* HelpWindow() {
  return Binding().Window;
}

void FreeHtmlHelp() {
  // Deleting null is harmless, so this may be called without a window. It must run while the
  // application object still exists, as widgets may not outlive it. Clearing Tried lets a later
  // display make a new window.
  delete Binding().Window;
  Binding().Window = nullptr;
  Binding().Tried = false;
}

bool HelpRequest(QWidget* owner, const std::string& program_folder, int32_t command,
                 intptr_t data) {
  const std::string help = HelpFileOf(program_folder);
  if (command == 0 && data == 0) {
    CallHtmlHelp(owner, help, HH_DISPLAY_TOC, 0);
  } else if (command == 1) {
    // An unknown context gives an empty page name, so the text ends in "::/" and CallHtmlHelp
    // shows the contents page.
    CallHtmlHelp(owner, help + "::/" + GetHelpTopicFile(static_cast<int32_t>(data)),
                 HH_DISPLAY_TOPIC, 0);
  }
  // Other pairs of command and data open nothing and are answered with true as well.
  return true;
}

void AddHelpKey(QWidget* window, TRasterEngine& engine, int32_t context) {
  // The window is the parent, so the shortcut is deleted with it.
  auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
  key->setContext(Qt::WindowShortcut);
  // The engine is captured by reference and must outlive the window. Its folder is read at each
  // key press, so a later change of folder takes effect.
  QObject::connect(key, &QShortcut::activated, window, [window, &engine, context] {
    HelpRequest(window, GetLibraryFolder(engine), 1, context);
  });
}
