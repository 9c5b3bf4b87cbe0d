// What the main window needs of the subsystems that are built later: the
// raster view control, the scanner session and the
// script grammar. Each is a small interface with a stand-in that does
// nothing visible; the subsystems install their own at start-up.
#pragma once

#include "mero/services/image_library_loader.h"
#include "platform/win/win_types.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// --- Conversion library -------------------------------------------------------

// The loader of the conversion library is ImageLibraryLoader
// (mero/services/image_library_loader.h).

// --- Raster view control ----------------------------------------------------------

// Creates the raster view control as a child of the pane's widget; null
// when it cannot be created. Without a factory of its own (tests set one)
// it is the control registered in the key store (CreateRasterViewControl).
using ViewerControlFactory = std::function<QWidget*(QWidget* parent)>;
void SetViewerControlFactory(ViewerControlFactory factory);
QWidget* CreateViewerControl(QWidget* parent);

// The control's library file in the program folder and the message shown
// when the control cannot be created even after registering it.
extern const char* const kViewerControlLibrary;
QString ViewerControlMissingMessage();

// Creates the control; when that fails and the control's library lies in
// the program folder, registers it with the program folder's "regsvr32",
// waits and tries once more. A second failure shows the message; the
// document view then stays empty and the program runs on. Null then.
QWidget* CreateViewerControlWithRegistration(QWidget* parent, const QString& programFolder);

// --- Scanner -------------------------------------------------------------------------

// The scanner session the main frame holds: without a factory of its own
// (tests set one) the session over the SANE devices (CScanSession,
// scan_intake.h). This base finds no source manager.
class ITwainSession {
 public:
  virtual ~ITwainSession();
  virtual void Init(QWidget* /*frame*/) {}
  virtual bool IsDriverLoaded() const { return false; }
  virtual bool SelectSource() { return false; }
  virtual bool Acquire(int /*count*/) { return false; }
  virtual void Release() {}
  // The next page scanned replaces the file (empty: none does).
  virtual void SetRescanTarget(const QString& /*path*/) {}
};
// Makes the session of the main frame (the stand-in until one is set).
using TwainSessionFactory = std::function<std::unique_ptr<ITwainSession>()>;
void SetTwainSessionFactory(TwainSessionFactory factory);
std::unique_ptr<ITwainSession> CreateTwainSession();

// --- Script grammar ------------------------------------------------------------------

// The hooks of the script grammar that the main frame installs once.
void LinkScriptExpressions();
void LinkScriptStatements();
// Chains the raster statements and functions into the grammars' hooks.
void RegisterRasterStatements();
