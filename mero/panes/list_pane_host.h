// What the list panes need of the program around them and cannot reach
// from this layer: the active view of the main window (whose project tree
// shows an entry on a double click), the new-name dialog of a new document
// and the application's key hook. One small interface (IListPaneHost),
// handed to each pane's list by whoever makes the pane (the shell, a test's
// fake); a list without one asks the stand-in, which finds the view
// through the main window and asks nothing.
#pragma once

#include "platform/win/win_types.h"

#include <QString>

class CView;

class IListPaneHost {
 public:
  virtual ~IListPaneHost();
  // The active view of the main window's active project window (its
  // project tree); null without a main window, an active child or a view.
  virtual CView* ActiveView();
  // The new-name dialog with the proposed name: TRUE on "Ok" with the name
  // typed, FALSE when cancelled (the stand-in has no dialog).
  virtual BOOL AskNewName(QString& /*name*/) { return FALSE; }
  // The application's key hook, told a list's name when it gains the focus
  // (the application ignores it).
  virtual void NoteFieldKey(const QString& /*key*/) {}
};

// The stand-in (it holds nothing).
IListPaneHost& StandInListPaneHost();
