// The source manager behind DSM_Entry (twain.h) and the sources it offers:
// every SANE device of the machine (libsane) and the folder source, which
// delivers every image file of one folder as a page (each page of a
// multi-page TIFF as a page of its own), for demonstrations and tests.
//
// One manager per process, on the user-interface thread. The manager
// follows the protocol's states: opened by MSG_OPENDSM, a source opened by
// MSG_OPENDS and enabled by MSG_ENABLEDS; an enabled source announces its
// first page with MSG_XFERREADY on the next MSG_PROCESSEVENT, hands pages
// out with DAT_IMAGEINFO and DAT_IMAGENATIVEXFER, counts them down with
// MSG_ENDXFER and asks to be closed (MSG_CLOSEDSREQ) when no page is left.
// A failed call answers TWRC_FAILURE with a condition code (DAT_STATUS)
// and a German text (GetTwainErrorText).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/twain/twain.h"

// The product name of the folder source in the source list.
extern const char* const kFolderSourceName;

// The folder the folder source reads. Unset, it is $MERO_SCAN_FOLDER, else
// "Scans" in the home folder.
void SetTwainFolderSourcePath(const std::string& folder);
std::string GetTwainFolderSourcePath();

// The German text of the manager's last failure (empty after a success).
std::string GetTwainErrorText();

// Whether the SANE devices are listed (tests of the folder source alone
// switch them off, so that no device is probed). On by default.
void SetTwainSaneEnabled(bool enabled);

// One source as the manager drives it.
class CTwainSource {
 public:
  virtual ~CTwainSource();
  // Opens the device; false with the reason.
  virtual bool Open(std::string* error) = 0;
  virtual void Close() = 0;
  // Readies the next page and describes it; false with the reason, or with
  // *noPage set when the source has no further page (empty feeder, end of
  // the folder).
  virtual bool PreparePage(TW_IMAGEINFO* info, bool* noPage, std::string* error) = 0;
  // The readied page as a packed DIB in a moveable global block (the
  // caller's); null with the reason.
  virtual HGLOBAL TransferPage(std::string* error) = 0;
  // Gives up a readied page that was not transferred.
  virtual void CancelPage() = 0;
  // Whether the source can deliver pages without being asked one by one
  // (a document feeder, a folder): "all pages" means until it runs dry.
  // A flatbed gives one page then.
  virtual bool FeedsPages() const = 0;
};

// The folder source over the folder.
std::unique_ptr<CTwainSource> MakeFolderSource(const std::string& folder);
// The SANE device of that name.
std::unique_ptr<CTwainSource> MakeSaneSource(const std::string& device);
// The SANE devices as (name, vendor, model), asked afresh on each call;
// libsane is initialised on the first call and stays so until ExitSane.
std::vector<std::vector<std::string>> ListSaneDevices();
void ExitSane();
