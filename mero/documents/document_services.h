// What the document passes need of the panes and of the viewer host: the
// calendar pane's rows, the search pane's result list, the raster view
// control's content score of a page and the conversion library's page
// area. A small interface whose stand-in answers "nothing known" until the
// main frame installs the real one at start-up (tests install fakes).
#pragma once

#include <QString>

class COleDateTime;
class CTreeEntry;

class IDocumentServices {
 public:
  virtual ~IDocumentServices();
  // A row of the calendar pane for the day: time text, type text, the
  // entry and the row kind.
  virtual void AddCalendarEntry(const COleDateTime& /*date*/, const QString& /*time*/,
                                const QString& /*type*/, CTreeEntry* /*entry*/, int /*kind*/) {}
  // A row of the search pane's result list bound to the entry.
  virtual void AddSearchResult(const QString& /*text*/, const QString& /*fileName*/,
                               CTreeEntry* /*entry*/) {}
  // The raster view control's content measure of a page file: the low 16
  // bits hold the score (0 to 100, low for empty pages); -1 when the file
  // cannot be read as a raster.
  virtual long ContentScore(const QString& /*path*/) { return -1; }
  // The page area in square metres (the conversion library's
  // ZEVRasterSizeQM); 0 when unknown.
  virtual double RasterSizeQM(const QString& /*path*/, int /*minimum*/, int /*defaultResolution*/) {
    return 0.0;
  }
};

// The installed services (not owned); null puts the stand-in back.
void SetDocumentServices(IDocumentServices* services);
IDocumentServices& GetDocumentServices();
