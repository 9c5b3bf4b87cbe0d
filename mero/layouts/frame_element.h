// The frame element (CRahmenelement): the base of the two form layout
// entries that draw nothing themselves, the element group and the page
// settings. It brings the part of the stored form that both embed (its
// own version and the data note) and, as a bare entry (type word
// "Rahmenelement", made only from a stored form), holds just its data
// note: it is kept and stored with its list but shows in no tree, has no
// form page, commands or clipboard data and draws nothing.
#pragma once

#include "mero/framework/entry_class.h"

class CRahmenelement : public CPatternEntry {
  DECLARE_SERIAL(CRahmenelement)

 public:
  CRahmenelement();
  static const CEntryClassInfo& Info();

  BOOL IsShownInTree() const override;
  QString GetDisplayName() const override;
  QString GetHtmlFormName() const override;
  std::unique_ptr<CEntryMimeData> CreateDataSource() override;

 protected:
  explicit CRahmenelement(const CEntryClassInfo& info);
  // The frame element's part (kStoreFramePart) and the data note stored
  // once more as a reference to it (kStoreNoteAgain).
  void SerializeCustom(CArchive& ar, int tag) override;
};
