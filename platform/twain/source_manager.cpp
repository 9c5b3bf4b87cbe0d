/*
 * DSM_Entry sorts each call by group, data type and message and hands it to one handler. The
 * handlers share the single Manager from M() and leave their result there through Fail or Succeed,
 * where DAT_STATUS and GetTwainErrorText read it. Identity opens a source, UserInterface arms a
 * run of pages and queues MSG_XFERREADY, ImageInfo readies a page on demand and NativeTransfer
 * hands it out. PendingTransfers then either returns to kTransferReady for another page or ends
 * the run through EndPages. The state field enforces this order.
 */
#include "platform/twain/source_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/win/global_memory.h"
#include "platform/win/shell_folders.h"

const char* const kFolderSourceName = "Bildordner";

CTwainSource::~CTwainSource() = default;

namespace {

// Ids handed to the application and the sources; the folder source is
// always the first source.
constexpr TW_UINT32 kApplicationId = 1;
// Source ids start above 0 because FindSource reads an id of 0 as "no id given", and a defaultId
// of 0 then matches no entry.
constexpr TW_UINT32 kFolderSourceId = 2;

struct SourceEntry {
  TW_IDENTITY identity;
  std::string device;  // the SANE device name; empty for the folder source
};

// The protocol's states of the open source.
enum class SourceState { kClosed, kOpen, kEnabled, kTransferReady, kTransferring };

// The fields source, openId and state change together: source is set exactly while openId is
// nonzero and state is not kClosed. MSG_OPENDS and CloseOpenSource keep it so.
struct Manager {
  bool open = false;
  bool saneEnabled = true;
  std::string folder;
  bool folderSet = false;
  // An empty list means "not listed yet": FindSource fills it when needed, so clearing it is
  // enough to force a fresh listing.
  std::vector<SourceEntry> sources;
  size_t nextIndex = 0;
  TW_UINT32 defaultId = 0;

  TW_UINT32 openId = 0;
  std::unique_ptr<CTwainSource> source;
  SourceState state = SourceState::kClosed;
  std::deque<TW_UINT16> events;
  int transferCount = -1;  // CAP_XFERCOUNT: -1 all
  int pending = 0;         // pages still wanted: -1 as many as there are
  // True while info describes a page the source has readied and that was neither transferred nor
  // cancelled.
  bool prepared = false;
  TW_IMAGEINFO info{};
  std::string prepareError;  // why the next page could not be readied

  TW_UINT16 condition = TWCC_SUCCESS;
  std::string errorText;
};

Manager& M() {
  static Manager manager;
  return manager;
}

// The zero fill and the limit of one byte less than the field keep the name terminated; a longer
// text is cut.
void CopyName(TW_STR32& target, const std::string& text) {
  std::memset(target, 0, sizeof(TW_STR32));
  std::strncpy(target, text.c_str(), sizeof(TW_STR32) - 1);
}

// Replaces both condition and text, so a failure without a text does not keep the text of an
// earlier one.
TW_UINT16 Fail(TW_UINT16 condition, const std::string& text = std::string()) {
  M().condition = condition;
  M().errorText = text;
  return TWRC_FAILURE;
}

// Codes such as TWRC_ENDOFLIST and TWRC_NOTDSEVENT go through here too: they are answers, not
// failures, and clear the condition.
TW_UINT16 Succeed(TW_UINT16 code = TWRC_SUCCESS) {
  M().condition = TWCC_SUCCESS;
  M().errorText.clear();
  return code;
}

void ListSources() {
  Manager& m = M();
  m.sources.clear();
  SourceEntry folder{};
  folder.identity.Id = kFolderSourceId;
  folder.identity.Version.MajorNum = 1;
  folder.identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
  folder.identity.ProtocolMinor = TWON_PROTOCOLMINOR;
  folder.identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyName(folder.identity.Manufacturer, "Mero");
  CopyName(folder.identity.ProductFamily, "Ordner");
  CopyName(folder.identity.ProductName, kFolderSourceName);
  m.sources.push_back(folder);
  if (!m.saneEnabled) return;
  // Ids are counted anew in each listing: the first device gets 3, the second 4.
  TW_UINT32 id = kFolderSourceId + 1;
  for (const std::vector<std::string>& device : ListSaneDevices()) {
    SourceEntry entry{};
    entry.identity.Id = id++;
    entry.identity.Version.MajorNum = 1;
    entry.identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    entry.identity.ProtocolMinor = TWON_PROTOCOLMINOR;
    entry.identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyName(entry.identity.Manufacturer, device[1]);
    CopyName(entry.identity.ProductFamily, device[2]);
    CopyName(entry.identity.ProductName, device[0]);
    // The uncut name is kept apart from ProductName, since CopyName may shorten that one and
    // MakeSaneSource needs the device's real name.
    entry.device = device[0];
    m.sources.push_back(entry);
  }
}

// The result points into m.sources and is valid only until the list is cleared or rebuilt.
const SourceEntry* FindSource(const TW_IDENTITY* wanted) {
  Manager& m = M();
  if (m.sources.empty()) ListSources();
  const auto byId = [&](TW_UINT32 id) -> const SourceEntry* {
    for (const SourceEntry& entry : m.sources)
      if (entry.identity.Id == id) return &entry;
    return nullptr;
  };
  // A nonzero id decides alone, without falling back to the name or the default: with two devices
  // listed the ids are 2 to 4, so id 5 gives null.
  if (wanted && wanted->Id) return byId(wanted->Id);
  if (wanted && wanted->ProductName[0]) {
    for (const SourceEntry& entry : m.sources)
      if (std::strncmp(entry.identity.ProductName, wanted->ProductName, sizeof(TW_STR32)) == 0)
        return &entry;
    return nullptr;
  }
  if (const SourceEntry* chosen = byId(m.defaultId)) return chosen;
  // The first device before the folder source, which is there always.
  return m.sources.size() > 1 ? &m.sources[1] : &m.sources[0];
}

// Also called by MSG_CLOSEDSM with no source open, hence the test. A readied page is given up
// before the device is closed, and the count returns to "all" for the next source.
void CloseOpenSource() {
  Manager& m = M();
  if (m.source) {
    m.source->CancelPage();
    m.source->Close();
  }
  m.source.reset();
  m.openId = 0;
  m.state = SourceState::kClosed;
  m.events.clear();
  m.prepared = false;
  m.transferCount = -1;
}

// Readies the next page when one is wanted; false when there is none.
bool PrepareNext() {
  Manager& m = M();
  if (m.prepared) return true;
  bool noPage = false;
  std::string error;
  if (m.source->PreparePage(&m.info, &noPage, &error)) {
    m.prepared = true;
    m.prepareError.clear();
    return true;
  }
  // After a failure this returns true with prepared still false. PendingTransfers then announces
  // one more page, and ImageInfo answers with the stored reason; only an exhausted source ends the
  // run quietly.
  m.prepareError = noPage ? std::string() : error;
  return !noPage;  // a failure is told when the page is asked for
}

// The pages are done or given up: the source asks to be closed.
void EndPages() {
  Manager& m = M();
  m.source->CancelPage();
  m.prepared = false;
  m.pending = 0;
  // In kEnabled further transfers are refused, and a new run needs MSG_DISABLEDS first, because
  // MSG_ENABLEDS is accepted only in kOpen.
  m.state = SourceState::kEnabled;
  m.events.push_back(MSG_CLOSEDSREQ);
}

TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY* data) {
  Manager& m = M();
  if (!m.open) return Fail(TWCC_SEQERROR);
  if (!data) return Fail(TWCC_BADVALUE);
  switch (msg) {
    case MSG_GETFIRST:
      // Each enumeration asks for the devices afresh and then falls through to hand out entry 0.
      // MSG_GETNEXT on an empty list just reports the end.
      ListSources();
      m.nextIndex = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (m.nextIndex >= m.sources.size()) return Succeed(TWRC_ENDOFLIST);
      *data = m.sources[m.nextIndex++].identity;
      return Succeed();
    case MSG_GETDEFAULT:
    case MSG_USERSELECT: {
      // The selection is the caller's list of sources (the manager shows no
      // window): the default, or the one the caller named.
      const SourceEntry* entry =
          FindSource(msg == MSG_USERSELECT && data->ProductName[0] ? data : nullptr);
      if (!entry) return Fail(TWCC_NODS, "Der Scanner ist nicht mehr vorhanden.");
      *data = entry->identity;
      if (msg == MSG_USERSELECT) m.defaultId = entry->identity.Id;
      return Succeed();
    }
    case MSG_OPENDS: {
      if (m.source) return Fail(TWCC_SEQERROR, "Es ist schon ein Scanner geöffnet.");
      const SourceEntry* entry = FindSource(data);
      if (!entry) return Fail(TWCC_NODS, "Der Scanner ist nicht vorhanden.");
      std::unique_ptr<CTwainSource> source = entry->device.empty()
                                                 ? MakeFolderSource(GetTwainFolderSourcePath())
                                                 : MakeSaneSource(entry->device);
      std::string error;
      // The new source stays local until it has opened; on failure it is destroyed here and the
      // manager's fields are unchanged.
      if (!source->Open(&error)) return Fail(TWCC_OPERATIONERROR, error);
      *data = entry->identity;
      m.source = std::move(source);
      m.openId = entry->identity.Id;
      m.defaultId = entry->identity.Id;
      m.state = SourceState::kOpen;
      m.transferCount = -1;
      return Succeed();
    }
    case MSG_CLOSEDS:
      if (!m.source || data->Id != m.openId) return Fail(TWCC_BADDEST);
      CloseOpenSource();
      return Succeed();
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY* cap) {
  Manager& m = M();
  if (!cap) return Fail(TWCC_BADVALUE);
  if (cap->Cap != CAP_XFERCOUNT) return Fail(TWCC_BADCAP);
  // The count can be set only before enabling, because MSG_ENABLEDS copies it into pending;
  // reading it is allowed later as well.
  if (m.state != SourceState::kOpen && msg == MSG_SET) return Fail(TWCC_SEQERROR);
  if (msg == MSG_GET || msg == MSG_GETCURRENT) {
    cap->ConType = TWON_ONEVALUE;
    cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (!cap->hContainer) return Fail(TWCC_LOWMEMORY);
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
    one->ItemType = TWTY_INT16;
    // The casts keep the value in the low 16 bits: -1 is stored as 0x0000FFFF, not sign-extended
    // to 0xFFFFFFFF.
    one->Item = static_cast<TW_UINT16>(static_cast<TW_INT16>(m.transferCount));
    GlobalUnlock(cap->hContainer);
    return Succeed();
  }
  if (msg != MSG_SET) return Fail(TWCC_BADPROTOCOL);
  if (cap->ConType != TWON_ONEVALUE || !cap->hContainer) return Fail(TWCC_BADVALUE);
  const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(cap->hContainer));
  if (!one) return Fail(TWCC_BADVALUE);
  int count = 0;
  // The same bits read differently by type: 0xFFFF is -1 in each accepted type, but 0xFFFE is -2
  // as TWTY_INT16, which is refused below, and 65534 as TWTY_UINT16.
  if (one->ItemType == TWTY_INT16)
    count = static_cast<TW_INT16>(one->Item & 0xFFFF);
  else if (one->ItemType == TWTY_UINT16 || one->ItemType == TWTY_INT32)
    count = (one->Item & 0xFFFF) == 0xFFFF ? -1 : static_cast<int>(one->Item & 0xFFFF);
  else
    count = 0;
  GlobalUnlock(cap->hContainer);
  // A count of 0 also stands for an item type not handled above. The block is already unlocked, so
  // this refusal leaves no lock behind.
  if (count == 0 || count < -1) return Fail(TWCC_BADVALUE);
  m.transferCount = count;
  return Succeed();
}

TW_UINT16 UserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui) {
  Manager& m = M();
  if (!ui) return Fail(TWCC_BADVALUE);
  if (msg == MSG_ENABLEDS) {
    if (m.state != SourceState::kOpen) return Fail(TWCC_SEQERROR);
    ui->ModalUI = 0;
    m.state = SourceState::kEnabled;
    // pending is used up page by page while transferCount stays, so enabling again starts with the
    // same count. No page is readied here; an empty feeder shows up in the first ImageInfo.
    m.pending = m.transferCount;
    m.prepared = false;
    m.prepareError.clear();
    m.events.clear();
    // No window of its own: the pages are ready at once.
    m.state = SourceState::kTransferReady;
    m.events.push_back(MSG_XFERREADY);
    return Succeed();
  }
  if (msg == MSG_DISABLEDS) {
    if (m.state == SourceState::kOpen || m.state == SourceState::kClosed)
      return Fail(TWCC_SEQERROR);
    m.source->CancelPage();
    m.prepared = false;
    // Drops an unread MSG_XFERREADY or MSG_CLOSEDSREQ, which would no longer fit the disabled
    // source.
    m.events.clear();
    m.state = SourceState::kOpen;
    return Succeed();
  }
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS* pending) {
  Manager& m = M();
  if (!pending) return Fail(TWCC_BADVALUE);
  // An open-ended run (-1) is reported as 0xFFFF, the protocol's value for an unknown number of
  // pages.
  const auto count = [&]() -> TW_UINT16 {
    return m.pending < 0 ? 0xFFFF : static_cast<TW_UINT16>(m.pending);
  };
  if (msg == MSG_GET) {
    pending->Count = m.state == SourceState::kTransferReady || m.state == SourceState::kTransferring
                         ? count()
                         : 0;
    return Succeed();
  }
  if (m.state != SourceState::kTransferReady && m.state != SourceState::kTransferring)
    return Fail(TWCC_SEQERROR);
  if (msg == MSG_RESET) {
    EndPages();
    pending->Count = 0;
    return Succeed();
  }
  if (msg != MSG_ENDXFER) return Fail(TWCC_BADPROTOCOL);
  // The page of this transfer is done (or skipped).
  if (m.prepared) m.source->CancelPage();
  // NativeTransfer has already cleared this flag for a page it handed out, so only a skipped page
  // is cancelled above.
  m.prepared = false;
  // The current page is still included until here: with a count of 2 the first MSG_ENDXFER answers
  // 1 and the second ends the run with 0. A count of -1 is never lowered.
  if (m.pending > 0) --m.pending;
  // A given count is followed even on a flatbed; only "all" depends on FeedsPages. PrepareNext
  // runs only when a page is wanted, so no extra sheet is drawn in.
  const bool wanted = m.pending > 0 || (m.pending < 0 && m.source->FeedsPages());
  if (!wanted || !PrepareNext()) {
    EndPages();
    pending->Count = 0;
    return Succeed();
  }
  m.state = SourceState::kTransferReady;
  pending->Count = count();
  return Succeed();
}

TW_UINT16 ImageInfo(TW_IMAGEINFO* info) {
  Manager& m = M();
  if (!info) return Fail(TWCC_BADVALUE);
  if (m.state != SourceState::kTransferReady) return Fail(TWCC_SEQERROR);
  if (!m.prepared) {
    // The failure was met while readying the page after the last one; it is reported without
    // asking the source again, which might move on to another page.
    if (!m.prepareError.empty()) return Fail(TWCC_OPERATIONERROR, m.prepareError);
    bool noPage = false;
    std::string error;
    if (!m.source->PreparePage(&m.info, &noPage, &error))
      return Fail(TWCC_OPERATIONERROR, noPage ? "Es liegt keine Vorlage im Scanner." : error);
    m.prepared = true;
  }
  *info = m.info;
  return Succeed();
}

TW_UINT16 NativeTransfer(TW_HANDLE* handle) {
  Manager& m = M();
  if (!handle) return Fail(TWCC_BADVALUE);
  if (m.state != SourceState::kTransferReady) return Fail(TWCC_SEQERROR);
  TW_IMAGEINFO info{};
  // Readies the page if the application skipped DAT_IMAGEINFO. The plain return keeps the
  // condition and text that ImageInfo has set.
  if (ImageInfo(&info) != TWRC_SUCCESS) return TWRC_FAILURE;
  std::string error;
  HGLOBAL page = m.source->TransferPage(&error);
  // The page counts as used even when its transfer fails. The state then stays kTransferReady, and
  // MSG_ENDXFER can move on to the next page.
  m.prepared = false;
  if (!page) return Fail(TWCC_OPERATIONERROR, error);
  *handle = page;
  m.state = SourceState::kTransferring;
  return Succeed(TWRC_XFERDONE);
}

}  // namespace

void SetTwainFolderSourcePath(const std::string& folder) {
  // Read when the folder source is opened, so a change does not reach one already open.
  M().folder = folder;
  M().folderSet = true;
}

std::string GetTwainFolderSourcePath() {
  if (M().folderSet) return M().folder;
  if (const char* env = std::getenv("MERO_SCAN_FOLDER"); env && *env) return env;
  return GetHomeFolder() + "/Scans";
}

std::string GetTwainErrorText() {
  return M().errorText;
}

void SetTwainSaneEnabled(bool enabled) {
  M().saneEnabled = enabled;
  M().sources.clear();
}

extern "C" TW_UINT16 DSM_Entry(pTW_IDENTITY origin, pTW_IDENTITY destination, TW_UINT32 group,
                               TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  Manager& m = M();
  if (!origin) return Fail(TWCC_BADVALUE);
  if (group == DG_CONTROL && dat == DAT_PARENT) {
    if (msg == MSG_OPENDSM) {
      if (m.open) return Fail(TWCC_SEQERROR);
      if (!data) return Fail(TWCC_BADVALUE);
      origin->Id = kApplicationId;
      m.open = true;
      m.sources.clear();
      return Succeed();
    }
    if (msg == MSG_CLOSEDSM) {
      if (!m.open) return Fail(TWCC_SEQERROR);
      CloseOpenSource();
      m.sources.clear();
      m.open = false;
      // libsane stays initialised: a backend exited and loaded again
      // loses what it had allocated, and the next opening asks for the
      // devices afresh anyway.
      return Succeed();
    }
    return Fail(TWCC_BADPROTOCOL);
  }
  // Answered before the check for an open manager, so a refused MSG_OPENDSM can be looked up too.
  // It bypasses Succeed, which would erase the very condition being asked for.
  if (group == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
    if (!data) return TWRC_FAILURE;
    auto* status = static_cast<TW_STATUS*>(data);
    status->ConditionCode = m.condition;
    status->Reserved = 0;
    return TWRC_SUCCESS;
  }
  if (!m.open) return Fail(TWCC_SEQERROR);
  if (group == DG_CONTROL && dat == DAT_IDENTITY)
    return Identity(msg, static_cast<TW_IDENTITY*>(data));
  // Everything else goes to the open source.
  if (!destination || !m.source || destination->Id != m.openId) return Fail(TWCC_BADDEST);
  // From here on m.source is set, so the handlers below use it without a test of their own. Each
  // call delivers at most one queued event.
  if (group == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
    auto* event = static_cast<TW_EVENT*>(data);
    if (!event) return Fail(TWCC_BADVALUE);
    event->TWMessage = MSG_NULL;
    if (m.events.empty()) return Succeed(TWRC_NOTDSEVENT);
    event->TWMessage = m.events.front();
    m.events.pop_front();
    return Succeed(TWRC_DSEVENT);
  }
  if (group == DG_CONTROL && dat == DAT_CAPABILITY)
    return Capability(msg, static_cast<TW_CAPABILITY*>(data));
  if (group == DG_CONTROL && dat == DAT_USERINTERFACE)
    return UserInterface(msg, static_cast<TW_USERINTERFACE*>(data));
  if (group == DG_CONTROL && dat == DAT_PENDINGXFERS)
    return PendingTransfers(msg, static_cast<TW_PENDINGXFERS*>(data));
  if (group == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET)
    return ImageInfo(static_cast<TW_IMAGEINFO*>(data));
  if (group == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET)
    return NativeTransfer(static_cast<TW_HANDLE*>(data));
  return Fail(TWCC_BADPROTOCOL);
}
