// CTwainSession, the application side of one TWAIN session: it binds the
// source manager, announces the program's identity, opens the manager for
// the main window, chooses, opens and enables a source, passes events to
// the enabled source and takes every page natively as a packed DIB in
// global memory, which it hands to CopyImage and frees afterwards. The
// session shows no messages: failures come back as BOOL results and the
// stored return code, and a transfer that ends on a failure is told to
// TransferFailed with a German text.
//
// The manager is the platform's DSM_Entry (platform/twain: the SANE
// devices and the folder source); tests bind their own entry with
// SetTwainManagerLoader.
#pragma once

#include "platform/twain/twain.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

// Binds the source manager's entry as Init loads it; a loader that answers
// null stands for a missing manager. Null restores the platform's.
using TwainManagerLoader = std::function<DSMENTRYPROC()>;
void SetTwainManagerLoader(TwainManagerLoader loader);

class CTwainSession {
 public:
  CTwainSession();
  // Releases the session (see Release).
  virtual ~CTwainSession();
  CTwainSession(const CTwainSession&) = delete;
  CTwainSession& operator=(const CTwainSession&) = delete;

  // Fills the application identity.
  virtual void GetIdentity();
  // The manager's choice of source; TRUE when a source is chosen.
  virtual BOOL SelectSource();
  // Opens the given source (null: the chosen or default one).
  virtual BOOL OpenSource(const TW_IDENTITY* source = nullptr);
  // 0 transfer the page, 1 skip it, 2 cancel all.
  virtual int ShouldTransfer(const TW_IMAGEINFO& /*info*/) { return 0; }
  virtual BOOL DisableSource();
  // Asked when the source asks to be closed.
  virtual BOOL CanClose() { return TRUE; }
  // Each transferred page; the block is freed when this returns, so what
  // is kept must be copied.
  virtual void CopyImage(HGLOBAL dib, const TW_IMAGEINFO& info) = 0;
  // The transfer stopped on a failure (the pending pages were reset).
  virtual void TransferFailed(const QString& /*text*/) {}

  // Binds the manager and opens it for the window (the parent of the
  // source's windows). FALSE when the window is null or no manager can be
  // bound; TRUE even when opening failed.
  BOOL Init(QObject* window);
  void Release();
  BOOL IsDriverLoaded() const { return m_entry != nullptr; }
  void CloseDSM();
  void CloseSource();
  BOOL GetDefaultSource();
  BOOL GetCapability(TW_CAPABILITY& capability, TW_UINT16 containerType = TWON_DONTCARE16);
  BOOL GetCapabilityValue(TW_UINT16 capability, TW_UINT32* value);
  BOOL SetCapability(TW_UINT16 capability, int value, BOOL isSigned);
  BOOL SetImageCount(int count);
  BOOL EnableSource(BOOL showInterface = TRUE);
  // Opens the source when needed, sets the number of pages (-1: all) and
  // enables it.
  BOOL Acquire(int count = -1);
  // Hands the event to the enabled source; TRUE when it was the source's
  // (the caller then drops it). A page ready is transferred inside.
  BOOL ProcessMessage(const void* message);
  // Hands events to the source until it has none: the page transfers
  // and its request to be closed run inside.
  void PumpEvents();
  BOOL GetImageInfo(TW_IMAGEINFO& info);
  // TRUE while further pages are pending.
  BOOL EndTransfer();
  BOOL CancelTransfers();

  BOOL HasSource() const { return m_bSourceSelected; }
  BOOL IsSourceEnabled() const { return m_bSourceEnabled; }
  BOOL IsSourceOpen() const { return m_bSourceOpen; }
  BOOL IsManagerOpen() const { return m_bDSMOpen; }
  TW_UINT16 GetReturnCode() const { return m_returnCode; }
  int GetImageCount() const { return m_nImageCount; }
  int GetModalInterface() const { return m_nModalUI; }

  // --- The source list of the capture menu ---
  // A source as the manager names it: its product name (what it is chosen
  // by), its maker and its model.
  struct SourceInfo {
    QString name;
    QString vendor;
    QString model;
  };
  // The manager's sources, in its order. Asking for them probes the
  // machine (seconds with some scanner drivers): the caller may ask on a
  // worker thread while nothing else uses the session.
  std::vector<SourceInfo> GetSources();
  // The product names of the manager's sources, in its order.
  QStringList GetSourceNames();
  // Chooses the source of that name (closing another open one); FALSE
  // when the manager has none of that name.
  BOOL SelectSourceByName(const QString& name);
  // The chosen source's product name; empty while none is chosen.
  QString GetSourceName() const;

  BOOL CallDSM(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
               TW_MEMREF data);

 protected:
  TW_IDENTITY m_AppId{};
  TW_IDENTITY m_Source{};

 private:
  void TransferImages();
  BOOL TransferNative(const TW_IMAGEINFO& info);
  void StopOnFailure(const QString& what);

  DSMENTRYPROC m_entry = nullptr;
  TW_UINT16 m_returnCode = TWRC_SUCCESS;
  QObject* m_window = nullptr;
  BOOL m_bSourceSelected = FALSE;
  BOOL m_bDSMOpen = FALSE;
  BOOL m_bSourceOpen = FALSE;
  BOOL m_bSourceEnabled = FALSE;
  int m_nModalUI = 1;
  int m_nImageCount = -1;
};
