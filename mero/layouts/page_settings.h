// The page settings (CLayouteinstellungen) of a form layout: the margins
// of the printed page (where its content starts and ends), two column
// indents and a line spacing, in centimetres. It draws nothing; it answers
// the page-settings request by copying its seven values into it, so the
// last one that the pass reaches holds.
#pragma once

#include "mero/layouts/frame_element.h"

class CPageSettingsRequest;

class CLayouteinstellungen : public CRahmenelement {
  DECLARE_SERIAL(CLayouteinstellungen)

 public:
  enum Field {
    kStartY,
    kAbstandUnten,
    kAbstandLinks,
    kAbstandRechts,
    kSpalteneinzugLinks,
    kSpalteneinzugRechts,
    kZeilenabstand
  };

  CLayouteinstellungen();
  static const CEntryClassInfo& Info();

  double GetStartY() const { return GetDoubleField(kStartY); }
  void SetStartY(double v) { SetDoubleField(kStartY, v); }
  double GetAbstandUnten() const { return GetDoubleField(kAbstandUnten); }
  void SetAbstandUnten(double v) { SetDoubleField(kAbstandUnten, v); }
  double GetAbstandLinks() const { return GetDoubleField(kAbstandLinks); }
  void SetAbstandLinks(double v) { SetDoubleField(kAbstandLinks, v); }
  double GetAbstandRechts() const { return GetDoubleField(kAbstandRechts); }
  void SetAbstandRechts(double v) { SetDoubleField(kAbstandRechts, v); }
  double GetSpalteneinzugLinks() const { return GetDoubleField(kSpalteneinzugLinks); }
  void SetSpalteneinzugLinks(double v) { SetDoubleField(kSpalteneinzugLinks, v); }
  double GetSpalteneinzugRechts() const { return GetDoubleField(kSpalteneinzugRechts); }
  void SetSpalteneinzugRechts(double v) { SetDoubleField(kSpalteneinzugRechts, v); }
  double GetZeilenabstand() const { return GetDoubleField(kZeilenabstand); }
  void SetZeilenabstand(double v) { SetDoubleField(kZeilenabstand, v); }

  // Copies the seven values into the request; it goes on.
  BOOL AnswerPageSettings(CPageSettingsRequest& request, BOOL& bContinue);

  // The tree label: "Layouteinstellungen" (string 10297).
  QString GetDisplayName() const override;
  BOOL IsShownInTree() const override { return TRUE; }
  // The margins are written only when they differ from their defaults,
  // the indents and the line spacing always.
  BOOL WriteXml(TiXmlNode* parent, const QString& elementName) override;

  static CLayouteinstellungen* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};
