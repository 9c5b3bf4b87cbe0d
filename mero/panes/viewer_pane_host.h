// What the directory tree and search panes need of the project side, which
// lies above the panes: the entry active in the project tree, the
// recognised-text file of an image, and the review marks of a found
// document. One small interface (IViewerPaneHost), handed to each pane by
// whoever makes it (the shell's viewer panes, a test's fake); a pane
// without one asks the stand-in, which knows no entry.
#pragma once

#include <QString>

class CTreeEntry;

// The review fields a key of the search pane's list sets on a document.
struct CReviewMarks {
  bool ueberprueft = false;
  bool nochMalUeberpruefen = false;
  bool loeschen = false;
  // Whether "Überprüft von" becomes the option "Bearbeiter" (else it stays).
  bool setzeBearbeiter = false;
  bool operator==(const CReviewMarks&) const = default;
};

class IViewerPaneHost {
 public:
  virtual ~IViewerPaneHost();
  // The entry selected in the active project window; null when none.
  virtual CTreeEntry* GetActiveEntry() { return nullptr; }
  // The recognised-text file beside an image; empty when there is none
  // (the stand-in knows none).
  virtual QString FindRecognisedText(const QString& /*imageFile*/) { return QString(); }
  // Sets the marks on the entry when it is a document file, as one change
  // of its fields (a hint and the project modified only when a field
  // changed); false when the entry is not a document file.
  virtual bool MarkReviewed(CTreeEntry* /*entry*/, const CReviewMarks& /*marks*/,
                            const QString& /*editor*/) {
    return false;
  }
  // The project tree shows the search result's entry (the search pane's
  // double click).
  virtual void ShowSearchResult(CTreeEntry* /*entry*/, const QString& /*text*/) {}
};

// The stand-in (it holds nothing).
IViewerPaneHost& StandInViewerPaneHost();
