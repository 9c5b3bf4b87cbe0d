// The XML form of the generic entry: writing it with its lists and reading
// it back.
#include "mero/framework/entry_class.h"

#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/requests.h"
#include "mero/framework/stored_version.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/xml_element_writer.h"
#include "mero/services/date_utils.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/ui/commands.h"
#include "platform/win/codepage.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>

namespace {

// TinyXML answers null for a missing attribute and for an element without text. Both become empty
// text, so callers check isEmpty and cannot tell a missing attribute from an empty one.
QString Utf8(const char* text) {
  return QString::fromUtf8(text ? text : "");
}
QByteArray ToUtf8(const QString& text) {
  return text.toUtf8();
}

}  // namespace

// --- XML form -----------------------------------------------------------------

BOOL CPatternEntry::WriteXml(TiXmlNode* parent, const QString& elementName) {
  if (!parent) return FALSE;
  TiXmlElement element(ToUtf8(elementName).constData());
  // ReadXml of the parent entry picks the class of a child by this attribute; the element name
  // only tells the list.
  element.SetAttribute("TypeOf", ToUtf8(m_pInfo->GetTypeWord()).constData());
  if (GetDataNote()) element.SetAttribute("iID", GetDataNote()->GetId());
  const auto& fields = m_pInfo->GetFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const CFieldDef& def = fields[i];
    // Fields at their default are left out, and ReadXml puts the default in for what is missing.
    // Changing a default in a class table therefore changes what existing documents mean.
    if (!(def.flags & kFieldXml) || IsFieldDefault(int(i))) continue;
    const QByteArray name = ToUtf8(m_pInfo->GetXmlName(int(i)));
    QString text;
    switch (def.kind) {
      case FieldKind::Int:
      case FieldKind::Choice:
        // Numbers, choices, Bools and flagged dates become attributes; the continue skips the
        // child element made below for the other kinds. ReadXml must make the same split.
        element.SetAttribute(name.constData(), GetIntField(int(i)));
        continue;
      case FieldKind::Bool:
        element.SetAttribute(name.constData(), GetBoolField(int(i)) ? "Y" : "N");
        continue;
      case FieldKind::Date:
        if (def.flags & kFieldXmlAttribute) {
          element.SetAttribute(name.constData(),
                               ToUtf8(FormatDateTime(GetDateField(int(i)))).constData());
          continue;
        }
        // 17 significant digits are enough to bring a double back exactly, so the time of day
        // survives.
        text = QString::number(GetDateField(int(i)).m_dt, 'g', 17);
        break;
      case FieldKind::Text:
        text = EncodeXmlText(GetTextField(int(i)));
        break;
      case FieldKind::Double:
        // Always with ".": a separator of the options that is neither "."
        // nor "," would not read back. Reading takes "," as well.
        text = FormatDecimal(GetDoubleField(int(i)), 2, QStringLiteral("."));
        break;
    }
    TiXmlElement child(name.constData());
    TiXmlText node(ToUtf8(text).constData());
    child.InsertEndChild(node);
    element.InsertEndChild(child);
  }
  for (size_t j = 0; j < GetListCount(); ++j) {
    const CObArray* list = ListAt(j);
    if (!list) continue;
    const QString listName = m_pInfo->GetListXmlName(int(j));
    for (CObject* object : *list)
      if (object) static_cast<CTreeEntry*>(object)->WriteXml(&element, listName);
  }
  // TinyXML inserts a copy of the element, so this comes last: anything added to the local element
  // afterwards would not reach the parent.
  parent->InsertEndChild(element);
  return TRUE;
}

void CPatternEntry::ReadXmlDataNote(const TiXmlElement* element) {
  const QString iid = Utf8(element->Attribute("iID"));
  // Without an id the present note stays as it is; otherwise the entry gets a new note with that
  // id.
  if (!iid.isEmpty()) {
    auto* note = new CDataNote;
    note->SetId(LeadingInt(iid));
    note->SetTypeText(GetTypeName());
    SetDataNote(note);
  }
}

BOOL CPatternEntry::ReadXml(const TiXmlElement* element) {
  if (!element) return FALSE;
  ReadXmlDataNote(element);
  const auto& fields = m_pInfo->GetFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const CFieldDef& def = fields[i];
    // Fields without an XML form keep the value they have.
    if (!(def.flags & kFieldXml)) continue;
    const QByteArray name = ToUtf8(m_pInfo->GetXmlName(int(i)));
    const int field = int(i);
    switch (def.kind) {
      case FieldKind::Int:
      case FieldKind::Choice: {
        const QString a = Utf8(element->Attribute(name.constData()));
        SetDoubleField(field, a.isEmpty() ? def.defaultNumber : LeadingInt(a));
        break;
      }
      case FieldKind::Bool: {
        const QString a = Utf8(element->Attribute(name.constData()));
        // Only "Y" counts as true: "N", "y" and "1" all give 0, while a missing or empty attribute
        // gives the default.
        SetDoubleField(field, a.isEmpty() ? def.defaultNumber : (a == QLatin1String("Y") ? 1 : 0));
        break;
      }
      case FieldKind::Date:
        if (def.flags & kFieldXmlAttribute) {
          // The date and time of day; a date alone (the older form) is
          // read as well; what cannot be read takes the default.
          const QString a = Utf8(element->Attribute(name.constData()));
          COleDateTime date = ParseDateTimeText(a);
          if (!a.isEmpty() && date.GetStatus() != COleDateTime::valid) date = ParseDateInput(a);
          if (a.isEmpty() || date.GetStatus() != COleDateTime::valid)
            SetFieldDefault(int(i));
          else
            SetDateField(field, date);
          break;
        }
        // A date without the attribute flag was written as a child element holding a number, so it
        // is read below with the texts and doubles.
        [[fallthrough]];
      default: {
        const TiXmlElement* child = element->FirstChildElement(name.constData());
        // A missing element means the default, but one that is present and empty is a value: a
        // text field then becomes empty even if its default is not.
        if (!child) {
          SetFieldDefault(int(i));
          break;
        }
        const QString text = Utf8(child->GetText());
        if (def.kind == FieldKind::Text)
          SetTextField(field, DecodeXmlText(text));
        else if (def.kind == FieldKind::Double)
          SetDoubleField(field, LeadingDouble(text));
        else
          SetDateField(field, COleDateTime(LeadingDouble(text)));
        break;
      }
    }
  }
  for (size_t j = 0; j < GetListCount(); ++j) {
    const QByteArray listName = ToUtf8(m_pInfo->GetListXmlName(int(j)));
    // Only the classes that the list takes may come in through it.
    const QStringList allowed = m_pInfo->GetListTypes(int(j));
    for (const TiXmlElement* child = element->FirstChildElement(listName.constData()); child;
         child = child->NextSiblingElement(listName.constData())) {
      const QString type = Utf8(child->Attribute("TypeOf"));
      // An empty set of types means no restriction. A child of another type is passed over without
      // an error, and reading goes on with the next one.
      if (!allowed.isEmpty() && !allowed.contains(type)) continue;
      CTreeEntry* entry = CreateEntryByType(type);
      if (!entry) continue;  // a type word that no class has
      try {
        // The child is read and attached to the document before AddChild puts it in the list, so
        // until then it belongs to this loop.
        entry->ReadXml(child);
        entry->AttachToDocument(GetDocument());
        entry->OnNewEntry();
        entry->AddChild(ListRef(int(j)), this, TRUE);
      } catch (...) {
        // A negative index means the child never got into a list and must be deleted here. Once in
        // a list it belongs to the parent, and deleting it would leave a dangling pointer there.
        if (entry->GetIndexInOwner() < 0) delete entry;
        throw;
      }
    }
  }
  return TRUE;
}
