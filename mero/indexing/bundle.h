// The bundle (CMappe): a named working list of document references
// (CMappeneintrag) and of nested bundles. It takes over the marked
// documents of the project, is published as one HTML page ("T" + number +
// ".htm" from the project's bundle page template) and is sent as one mail
// with its documents attached (TIFF documents as PDF files).
//
// Stored form: version 1 holds the note, "Bezeichnung", "Memo" and the
// entry list; version 2, written now, holds the nested bundles after the
// entry list (so that saving, copying and moving keep them).
#pragma once

#include "mero/framework/entry_class.h"

class CPublishRequest;

class CMappe : public CPatternEntry {
  DECLARE_SERIAL(CMappe)

 public:
  enum Field { kBezeichnung, kMemo };
  enum List { kMappeneintrag, kMappe };
  // Child-type positions of the new-child and paste commands.
  enum : int { kChildMappeneintrag = 4, kChildMappe = 5 };
  enum : UINT {
    kCmdNewBundleEntry = ID_ENTRY_NEW_CHILD + kChildMappeneintrag,
    kCmdNewBundle = ID_ENTRY_NEW_CHILD + kChildMappe,
    kCmdTakeOverMarked = ID_MAPPE_MARKIERTE_UEBERNEHMEN,
    kCmdSendAsMail = ID_MAPPE_ALS_EMAIL,
    kCmdNothing = ID_MAPPE_OHNE_WIRKUNG,
  };

  CMappe();
  ~CMappe() override;
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetMemo() const { return GetTextField(kMemo); }
  void SetMemo(const QString& v) { SetTextField(kMemo, v); }
  CObArray* GetMappeneintraege() const { return GetList(kMappeneintrag); }
  CObArray* GetMappen() const { return GetList(kMappe); }

  // "&markierte Dokumente übernehmen": every marked document of the
  // project appends an entry that refers to it.
  virtual void TakeOverMarkedDocuments();
  // "&Als E-Mail versenden": asks for the mail, attaches every document of
  // the bundle and its nested bundles and sends it.
  virtual void SendAsMail();
  // The bundle's page and its line of the page list (publishing).
  void WritePage(CPublishRequest& request);

  // The bundle whose form page was shown last (the main frame's "&Gehe zur
  // letzten Mappe"); null when there is none.
  static CMappe* GetLastShownBundle();

  void OnNewEntry() override;
  void OnShowForm() override;
  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;

  static CMappe* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};
