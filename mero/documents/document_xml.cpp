// The XML form of a document file entry: the attribute "TypeOf", the id,
// the texts as child elements (encoded), the flags as "Y" attributes (a
// cleared flag is an absent attribute), the dates as attributes in the
// options' date form, the area as the element "Flache", and inside it one
// element per follow-up ("Wiedervorlage") and per sequel page
// ("Dokumentendatei").
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/data_note.h"
#include "mero/services/date_utils.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"

#include <tinyxml.h>

namespace {

QString Utf8(const char* text) {
  return QString::fromUtf8(text ? text : "");
}

void TextElement(TiXmlElement& element, const char* name, const QString& value) {
  if (value.isEmpty()) return;
  TiXmlElement child(name);
  TiXmlText node(EncodeXmlText(value).toUtf8().constData());
  child.InsertEndChild(node);
  element.InsertEndChild(child);
}

void FlagAttribute(TiXmlElement& element, const char* name, BOOL set) {
  if (set) element.SetAttribute(name, "Y");
}

// The text of the first child element of that name; null without one.
const char* ChildText(const TiXmlElement* element, const char* name, bool& present) {
  const TiXmlElement* child = element->FirstChildElement(name);
  present = child != nullptr;
  return child ? child->GetText() : nullptr;
}

QString ReadText(const TiXmlElement* element, const char* name, const QString& absent) {
  bool present = false;
  const char* text = ChildText(element, name, present);
  return present ? DecodeXmlText(Utf8(text)) : absent;
}

BOOL ReadFlag(const TiXmlElement* element, const char* name) {
  return Utf8(element->Attribute(name)) == QLatin1String("Y") ? TRUE : FALSE;
}

COleDateTime ReadDate(const TiXmlElement* element, const char* name, const COleDateTime& invalid) {
  const COleDateTime date = ParseDateInput(Utf8(element->Attribute(name)));
  return date.GetStatus() == COleDateTime::valid ? date : invalid;
}

}  // namespace

BOOL CDokumentendatei::WriteXml(TiXmlNode* parent, const QString& elementName) {
  if (!parent) return FALSE;
  TiXmlElement element(elementName.toUtf8().constData());
  element.SetAttribute("TypeOf", "Dokumentendatei");
  if (GetDataNote())
    element.SetAttribute("iID", FormatZeroPadded(GetDataNote()->GetId(), 0).toUtf8().constData());
  TextElement(element, "Bezeichnung", GetBezeichnung());
  TextElement(element, "Keywort", GetKeywort());
  TextElement(element, "Kommentar", GetKommentar());
  TextElement(element, "Dateiname", GetDateiname());
  FlagAttribute(element, "Datumsangabe", GetDatumsangabe());
  element.SetAttribute("Datum", FormatDate(GetDatum()).toUtf8().constData());
  if (GetZeit() != GetCurrentTimeText()) TextElement(element, "Zeit", GetZeit());
  element.SetAttribute("Scandatum", FormatDate(GetScandatum()).toUtf8().constData());
  FlagAttribute(element, "nicht_automatisch_indizieren", GetNichtAutomatischIndizieren());
  if (GetFlaeche() != 0.0) {
    TiXmlElement area("Flache");
    TiXmlText node(FormatDecimal(GetFlaeche(), 4, QString()).toUtf8().constData());
    area.InsertEndChild(node);
    element.InsertEndChild(area);
  }
  FlagAttribute(element, "noch_mal_uberprufen", GetNochMalUeberpruefen());
  FlagAttribute(element, "uberpruft", GetUeberprueft());
  TextElement(element, "Uberpruft_von", GetUeberprueftVon());
  FlagAttribute(element, "Loschen", GetLoeschen());
  FlagAttribute(element, "ist_automatisch_indiziert_worden", GetIstAutomatischIndiziert());
  FlagAttribute(element, "wurde_mit_Texterkennung_bearbeitet", GetTexterkennungBearbeitet());
  TextElement(element, "Texterkennungsdatei", GetTexterkennungsdatei());
  const std::pair<int, QString> lists[] = {{kWiedervorlage, QStringLiteral("Wiedervorlage")},
                                           {kFolgeseiten, QStringLiteral("Dokumentendatei")}};
  for (const auto& [list, name] : lists) {
    if (CObArray* children = GetList(list))
      for (CObject* object : *children)
        if (object) static_cast<CTreeEntry*>(object)->WriteXml(&element, name);
  }
  parent->InsertEndChild(element);
  return TRUE;
}

BOOL CDokumentendatei::ReadXml(const TiXmlElement* element) {
  if (!element) return FALSE;
  ReadXmlDataNote(element);
  SetBezeichnung(ReadText(element, "Bezeichnung", QString()));
  SetKeywort(ReadText(element, "Keywort", QString()));
  SetKommentar(ReadText(element, "Kommentar", QString()));
  SetDateiname(ReadText(element, "Dateiname", QString()));
  SetZeit(ReadText(element, "Zeit", GetCurrentTimeText()));
  SetUeberprueftVon(ReadText(element, "Uberpruft_von", QString()));
  SetTexterkennungsdatei(ReadText(element, "Texterkennungsdatei", QString()));
  SetDatumsangabe(ReadFlag(element, "Datumsangabe"));
  SetNichtAutomatischIndizieren(ReadFlag(element, "nicht_automatisch_indizieren"));
  SetNochMalUeberpruefen(ReadFlag(element, "noch_mal_uberprufen"));
  SetUeberprueft(ReadFlag(element, "uberpruft"));
  SetLoeschen(ReadFlag(element, "Loschen"));
  SetIstAutomatischIndiziert(ReadFlag(element, "ist_automatisch_indiziert_worden"));
  SetTexterkennungBearbeitet(ReadFlag(element, "wurde_mit_Texterkennung_bearbeitet"));
  SetDatum(ReadDate(element, "Datum", GetCurrentDateTime()));
  SetScandatum(ReadDate(element, "Scandatum", NoScanDate()));
  bool present = false;
  const char* area = ChildText(element, "Flache", present);
  SetFlaeche(present ? TextToDouble(Utf8(area)) : 0.0);

  // Each list takes only entries of its own class: an element of another
  // or an unknown "TypeOf" is skipped.
  const std::pair<int, const char*> lists[] = {{kWiedervorlage, "Wiedervorlage"},
                                               {kFolgeseiten, "Dokumentendatei"}};
  for (const auto& [list, name] : lists) {
    for (const TiXmlElement* child = element->FirstChildElement(name); child;
         child = child->NextSiblingElement(name)) {
      const QString type = Utf8(child->Attribute("TypeOf"));
      if (type != QLatin1String(name)) continue;
      CTreeEntry* entry = CreateEntryByType(type);
      if (!entry) continue;
      try {
        entry->ReadXml(child);
        entry->AttachToDocument(GetDocument());
        entry->OnNewEntry();
        entry->AddChild(ListRef(list), this, TRUE);
      } catch (...) {
        if (entry->GetIndexInOwner() < 0) delete entry;
        throw;
      }
    }
  }
  return TRUE;
}
