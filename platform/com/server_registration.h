// The registration of an in-process server in HKEY_CLASSES_ROOT of the key
// store, as a self-registering library writes it and its host reads it:
//   CLSID\{class}                 = the class's name
//     InprocServer32              = the library's absolute path,
//                                   "ThreadingModel" = the threading model
//     ProgID                      = the programmatic name
//     Control                     (marks the class as a control)
//     MiscStatus                  = the misc-status flags (decimal)
//     ToolboxBitmap32             = path + "," + bitmap resource
//     TypeLib                     = {library}
//     Version                     = the library's version
//   <ProgID>                      = the class's name; CLSID = {class}
//   TypeLib\{library}\<version>   = the library's help text;
//     0\win32                     = the library's path
#pragma once

#include <string>

#include "platform/com/com_types.h"

struct TInprocServerEntry {
  CLSID Clsid{};
  std::string Name;
  std::string ProgId;
  std::string Path;  // absolute
  std::string ThreadingModel = "Apartment";
  DWORD MiscStatus = 0;
  int ToolboxBitmap = 1;
  GUID TypeLib{};
  std::string TypeLibName;
  std::string Version = "1.0";
};

// Writes every entry (a batch of the key store: all or nothing on disk).
// S_OK, or SELFREG_E_CLASS when the store could not be written or the path
// is not absolute.
HRESULT RegisterInprocServer(const TInprocServerEntry& Entry);
// Removes the entries of the class, its ProgID and its type library. S_OK
// also when nothing was registered; SELFREG_E_CLASS when the store could
// not be written.
HRESULT UnregisterInprocServer(const CLSID& Clsid, const std::string& ProgId, const GUID& TypeLib);
// The registered library of the class; empty when the class is not
// registered.
std::string FindInprocServer(const CLSID& Clsid);
