/*
 * Drives a scanner through the single entry point of the TWAIN manager. Init opens the manager, a
 * source is selected and opened, Acquire sets the page count and enables the source, and pages
 * then arrive through ProcessMessage. Requests go through CallDSM, which leaves its result in
 * m_returnCode for callers that need more than success or failure. The flags m_bDSMOpen,
 * m_bSourceOpen and m_bSourceEnabled record how far the session has got, and closing undoes these
 * stages from the innermost outwards.
 */
#include "mero/services/twain_session.h"

#include "platform/twain/source_manager.h"
#include "platform/win/global_memory.h"

#include <cstring>

namespace {

// A local static is built on first use, so the loader can be set during the start-up of other
// globals without depending on their order.
TwainManagerLoader& Loader() {
  static TwainManagerLoader loader;
  return loader;
}

// Clears the whole field and copies at most one byte less than its size, so a terminating zero
// remains even when the text is cut.
void CopyText(TW_STR32& target, const char* text) {
  std::memset(target, 0, sizeof(TW_STR32));
  std::strncpy(target, text, sizeof(TW_STR32) - 1);
}

// The length is bounded by the field, so a name that fills it without a terminating zero is not
// read past its end.
QString NameOf(const TW_STR32& text) {
  return QString::fromUtf8(text, int(strnlen(text, sizeof(TW_STR32))));
}

}  // namespace

// Takes effect at the next Init that loads a manager; a session already loaded keeps its entry
// point. An empty loader brings back DSM_Entry.
void SetTwainManagerLoader(TwainManagerLoader loader) {
  Loader() = std::move(loader);
}

CTwainSession::CTwainSession() = default;

CTwainSession::~CTwainSession() {
  Release();
}

void CTwainSession::GetIdentity() {
  // The manager assigns the id when it is opened, and CallDSM passes this same structure with each
  // later request, so it must not be refilled while the manager is open.
  m_AppId.Id = 0;
  m_AppId.Version.MajorNum = 3;
  m_AppId.Version.MinorNum = 5;
  m_AppId.Version.Language = TWLG_USA;
  m_AppId.Version.Country = TWCY_USA;
  CopyText(m_AppId.Version.Info, "3.5");
  m_AppId.ProtocolMajor = TWON_PROTOCOLMAJOR;
  m_AppId.ProtocolMinor = TWON_PROTOCOLMINOR;
  m_AppId.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyText(m_AppId.Manufacturer, "Mero");
  CopyText(m_AppId.ProductFamily, "Generic");
  CopyText(m_AppId.ProductName, "Twain Test");
}

// True only for TWRC_SUCCESS. Codes such as TWRC_CHECKSTATUS or TWRC_XFERDONE also give FALSE
// without being failures, so callers that expect them read m_returnCode before the next call
// overwrites it.
BOOL CTwainSession::CallDSM(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF data) {
  if (m_entry)
    m_returnCode = m_entry(&m_AppId, destination, group, dat, msg, data);
  else
    m_returnCode = TWRC_FAILURE;
  return m_returnCode == TWRC_SUCCESS;
}

// TRUE means that an entry point was found, not that the manager opened; m_bDSMOpen tells that. A
// second call while loaded changes nothing.
BOOL CTwainSession::Init(QObject* window) {
  if (IsDriverLoaded()) return TRUE;
  std::memset(&m_AppId, 0, sizeof(m_AppId));
  if (!window) return FALSE;
  m_window = window;
  m_entry = Loader() ? Loader()() : &DSM_Entry;
  if (!m_entry) return FALSE;
  GetIdentity();
  m_bDSMOpen = CallDSM(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_window);
  return TRUE;
}

void CTwainSession::Release() {
  if (!IsDriverLoaded()) return;
  // Closing still needs the entry point, so m_entry is cleared only afterwards.
  CloseDSM();
  m_entry = nullptr;
}

void CTwainSession::CloseDSM() {
  if (!m_bDSMOpen) return;
  // TWAIN expects the source to be closed before the manager, and CloseSource in turn disables it
  // first.
  CloseSource();
  CallDSM(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_window);
  m_bDSMOpen = FALSE;
}

void CTwainSession::CloseSource() {
  if (!m_bSourceOpen) return;
  DisableSource();
  CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_Source);
  m_bSourceOpen = FALSE;
}

// Overwrites the selected flag with the outcome, so a failed request also clears an earlier
// selection.
BOOL CTwainSession::GetDefaultSource() {
  m_bSourceSelected = CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &m_Source);
  return m_bSourceSelected;
}

BOOL CTwainSession::SelectSource() {
  std::memset(&m_Source, 0, sizeof(m_Source));
  if (!m_bSourceSelected) GetDefaultSource();
  if (CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &m_Source))
    m_bSourceSelected = TRUE;
  return m_bSourceSelected;
}

// A given source is copied into m_Source and takes precedence; without one, the current selection
// is used, or the manager's default if nothing is selected yet.
BOOL CTwainSession::OpenSource(const TW_IDENTITY* source) {
  if (source) m_Source = *source;
  if (m_bDSMOpen) {
    if (!m_bSourceSelected && !source) GetDefaultSource();
    m_bSourceOpen = CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_Source);
  }
  return m_bSourceOpen;
}

BOOL CTwainSession::GetCapability(TW_CAPABILITY& capability, TW_UINT16 containerType) {
  if (!m_bSourceOpen) return FALSE;
  capability.ConType = containerType;
  capability.hContainer = nullptr;
  return CallDSM(&m_Source, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability);
}

// Reads the value only if the container is large enough for a TW_ONEVALUE. The container belongs
// to the caller once the source has returned it, so it is freed here on both outcomes of that
// check. A null value pointer merely tests whether the capability can be read.
BOOL CTwainSession::GetCapabilityValue(TW_UINT16 capability, TW_UINT32* value) {
  TW_CAPABILITY cap{};
  cap.Cap = capability;
  if (!GetCapability(cap, TWON_DONTCARE16)) return FALSE;
  BOOL ok = FALSE;
  if (cap.hContainer) {
    if (GlobalSize(cap.hContainer) >= sizeof(TW_ONEVALUE)) {
      if (const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(cap.hContainer))) {
        if (value) *value = one->Item;
        ok = TRUE;
        GlobalUnlock(cap.hContainer);
      }
    }
    GlobalFree(cap.hContainer);
  }
  return ok;
}

BOOL CTwainSession::SetCapability(TW_UINT16 capability, int value, BOOL isSigned) {
  if (!m_bSourceOpen) return FALSE;
  TW_CAPABILITY cap{};
  cap.Cap = capability;
  cap.ConType = TWON_ONEVALUE;
  cap.hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  if (!cap.hContainer) return FALSE;
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
  one->ItemType = isSigned ? TWTY_INT16 : TWTY_UINT16;
  // Only the low 16 bits are sent: -1 goes out as 65535, which TWTY_INT16 marks as -1 again.
  one->Item = static_cast<TW_UINT32>(value) & 0xFFFF;
  GlobalUnlock(cap.hContainer);
  const BOOL ok = CallDSM(&m_Source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
  GlobalFree(cap.hContainer);
  return ok;
}

BOOL CTwainSession::SetImageCount(int count) {
  if (!SetCapability(CAP_XFERCOUNT, count, TRUE)) {
    // TWRC_CHECKSTATUS means that the source accepted the request with a different value. That
    // value is read back and set again, and m_nImageCount keeps what was agreed rather than what
    // was asked for.
    if (m_returnCode != TWRC_CHECKSTATUS) return FALSE;
    TW_UINT32 current = 0;
    if (!GetCapabilityValue(CAP_XFERCOUNT, &current)) return FALSE;
    // The cast restores the sign: 65535 becomes -1, the TWAIN count for no fixed number of pages.
    count = static_cast<TW_INT16>(current & 0xFFFF);
    if (!SetCapability(CAP_XFERCOUNT, count, FALSE)) return FALSE;
  }
  m_nImageCount = count;
  return TRUE;
}

BOOL CTwainSession::EnableSource(BOOL showInterface) {
  if (!m_bSourceOpen || m_bSourceEnabled) return FALSE;
  TW_USERINTERFACE ui{};
  ui.ShowUI = static_cast<TW_BOOL>(showInterface ? 1 : 0);
  ui.ModalUI = 0;
  ui.hParent = m_window;
  if (CallDSM(&m_Source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui)) {
    m_bSourceEnabled = TRUE;
    // The source may change ModalUI during the call, so the value is taken from the structure
    // afterwards.
    m_nModalUI = ui.ModalUI;
  } else {
    m_bSourceEnabled = FALSE;
    m_nModalUI = 1;
  }
  return m_bSourceEnabled;
}

BOOL CTwainSession::DisableSource() {
  if (!m_bSourceEnabled) return FALSE;
  TW_USERINTERFACE ui{};
  ui.hParent = m_window;
  // When the source refuses, the enabled flag stays set, so a later call asks again.
  if (!CallDSM(&m_Source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui)) return FALSE;
  m_bSourceEnabled = FALSE;
  return TRUE;
}

// The count must be agreed while the source is open but not yet enabled, hence the order. TRUE
// means only that scanning may begin; the pages come later, through ProcessMessage.
BOOL CTwainSession::Acquire(int count) {
  if (!m_bSourceOpen && !OpenSource(nullptr)) return FALSE;
  if (!SetImageCount(count)) return FALSE;
  return EnableSource(TRUE);
}

BOOL CTwainSession::ProcessMessage(const void* message) {
  if (!m_bSourceEnabled) return FALSE;
  TW_EVENT event{};
  event.pEvent = const_cast<void*>(message);
  event.TWMessage = MSG_NULL;
  CallDSM(&m_Source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
  // Tested by code, because the usual answer for a message of the source, TWRC_DSEVENT, makes
  // CallDSM return FALSE too. FALSE from here tells the caller to handle the message itself.
  if (m_returnCode == TWRC_NOTDSEVENT) return FALSE;
  switch (event.TWMessage) {
    case MSG_XFERREADY:
      TransferImages();
      break;
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK:
      if (CanClose()) CloseSource();
      break;
    default:
      break;
  }
  return TRUE;
}

// The enabled state is checked before each round because ProcessMessage may close the source.
void CTwainSession::PumpEvents() {
  // Each event is one message of the source; a source that keeps
  // answering without end is cut off.
  for (int i = 0; i < 10000 && IsSourceEnabled(); ++i)
    if (!ProcessMessage(nullptr)) break;
}

BOOL CTwainSession::GetImageInfo(TW_IMAGEINFO& info) {
  if (!m_bSourceEnabled) return FALSE;
  return CallDSM(&m_Source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
}

// Acknowledges the current page. FALSE covers both a failed call and no page left, so a loop can
// use it as its condition; a count of 65535, used when the number is unknown, still means more.
BOOL CTwainSession::EndTransfer() {
  TW_PENDINGXFERS pending{};
  return CallDSM(&m_Source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) &&
         pending.Count != 0;
}

BOOL CTwainSession::CancelTransfers() {
  TW_PENDINGXFERS pending{};
  return CallDSM(&m_Source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}

void CTwainSession::StopOnFailure(const QString& what) {
  // The manager's reason, when it is the platform's.
  const QString reason = QString::fromStdString(GetTwainErrorText());
  CancelTransfers();
  TransferFailed(reason.isEmpty() ? what : what + QStringLiteral(" ") + reason);
}

void CTwainSession::TransferImages() {
  BOOL more = TRUE;
  while (more) {
    TW_IMAGEINFO info{};
    if (!GetImageInfo(info)) {
      // Without the page's data there is nothing to transfer, and asking
      // again would only fail again.
      StopOnFailure(
          QStringLiteral("Die Angaben der nächsten Seite lassen sich nicht lesen; "
                         "der Scan wurde abgebrochen."));
      return;
    }
    // 0 fetches the page, 1 skips it but still has to acknowledge it, and any other answer drops
    // all pending pages.
    switch (ShouldTransfer(info)) {
      case 0:
        more = TransferNative(info);
        break;
      case 1:
        more = EndTransfer();
        break;
      default:
        CancelTransfers();
        more = FALSE;
        break;
    }
  }
}

BOOL CTwainSession::TransferNative(const TW_IMAGEINFO& info) {
  TW_HANDLE handle = nullptr;
  CallDSM(&m_Source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
  // Only TWRC_FAILURE ends the scan with a message. Another code, such as a cancelled page, skips
  // CopyImage but is still acknowledged by EndTransfer below.
  if (m_returnCode == TWRC_FAILURE) {
    if (handle) GlobalFree(handle);
    StopOnFailure(
        QStringLiteral("Die Seite konnte nicht vom Scanner übernommen werden; "
                       "der Scan wurde abgebrochen."));
    return FALSE;
  }
  if (m_returnCode == TWRC_XFERDONE) {
    try {
      // The handle is freed as soon as this returns, so CopyImage must copy whatever is needed
      // later.
      CopyImage(handle, info);
    } catch (...) {
      if (handle) GlobalFree(handle);
      // Resets the pending pages before the exception travels on, so the source is not left in the
      // middle of a transfer.
      CancelTransfers();
      throw;
    }
  }
  if (handle) GlobalFree(handle);
  return EndTransfer();
}

std::vector<CTwainSession::SourceInfo> CTwainSession::GetSources() {
  std::vector<SourceInfo> sources;
  if (!m_bDSMOpen) return sources;
  TW_IDENTITY identity{};
  // The list ends at the first code other than success, be it the end of the list or an error, and
  // what was gathered until then is returned.
  for (TW_UINT16 msg = MSG_GETFIRST;; msg = MSG_GETNEXT) {
    if (!CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &identity)) break;
    sources.push_back({NameOf(identity.ProductName), NameOf(identity.Manufacturer),
                       NameOf(identity.ProductFamily)});
  }
  return sources;
}

QStringList CTwainSession::GetSourceNames() {
  QStringList names;
  for (const SourceInfo& source : GetSources()) names << source.name;
  return names;
}

BOOL CTwainSession::SelectSourceByName(const QString& name) {
  if (!m_bDSMOpen || name.isEmpty()) return FALSE;
  if (m_bSourceSelected && GetSourceName() == name) return TRUE;
  CloseSource();
  // A separate structure keeps m_Source and the selection unchanged if the request fails; a source
  // that was open has been closed by then all the same.
  TW_IDENTITY wanted{};
  CopyText(wanted.ProductName, name.toUtf8().constData());
  if (!CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &wanted)) return FALSE;
  m_Source = wanted;
  m_bSourceSelected = TRUE;
  return TRUE;
}

QString CTwainSession::GetSourceName() const {
  return m_bSourceSelected ? NameOf(m_Source.ProductName) : QString();
}
