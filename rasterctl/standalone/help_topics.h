// The help of the stand-alone raster program: the table from the help
// contexts of its forms and menu items to their topic pages
// (GetHelpTopicFile), and the binding through which the program opens its
// help (CallHtmlHelp with the commands of the HTML help function). The
// help is a folder of HTML pages beside the program ("hilfe": a contents
// page "index.htm" and the topic pages below "html/"), shown in the
// program's help window; the window is made on the first request.
#pragma once

#include <cstdint>
#include <string>

class QWidget;
class QTextBrowser;
class TRasterEngine;

// The commands of CallHtmlHelp.
enum : int32_t {
  HH_DISPLAY_TOPIC = 0,
  HH_DISPLAY_TOC = 1,
  HH_CLOSE_ALL = 18,
};

// "html/" + the two-digit section (the thousands digit of the context) +
// "_" + the topic + ".htm"; empty for a context not in the table.
std::string GetHelpTopicFile(int32_t Context);
// Every context of the table, in its order.
const int32_t* HelpContexts(int32_t& Count);

// The help folder's name beside the program, and its full path for the
// program folder (which ends with "/").
constexpr const char* kHelpFolderName = "hilfe";
std::string HelpFileOf(const std::string& ProgramFolder);

// The help binding. File is the help folder, or "<folder>::/<page>" for a
// page in it. HH_DISPLAY_TOC shows the contents page, HH_DISPLAY_TOPIC the
// page (the contents page when the page does not exist), HH_CLOSE_ALL
// closes the help window. A close before the first display does nothing;
// the window is made on the first display, once (not again when it could
// not be made). Answers the help window as a number, or 0.
intptr_t CallHtmlHelp(QWidget* Owner, const std::string& File, int32_t Command, intptr_t Data);
// The help window, or null before the first display (for the tests).
QTextBrowser* HelpWindow();
// Frees the help window (at program end).
void FreeHtmlHelp();

// What the main window's help handler does: Command 0 with Data 0 opens
// the contents, Command 1 the topic of the context Data; true (handled).
bool HelpRequest(QWidget* Owner, const std::string& ProgramFolder, int32_t Command, intptr_t Data);

// F1 in the window opens the topic of the help context (the help folder
// beside the engine's program folder).
void AddHelpKey(QWidget* Window, TRasterEngine& Engine, int32_t Context);
