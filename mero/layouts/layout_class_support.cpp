/*
 * Supplies the pieces that the class tables of the layout entries have in common, so that they
 * agree on element types, menu and field rows. One shared list of type words feeds both functions
 * that add child types, and its order decides the position each type gets.
 */
#include "mero/layouts/layout_class_support.h"

#include "platform/mfc/exception.h"

const QStringList& LayoutElementTypes() {
  static const QStringList types = {
      QStringLiteral("Formular_Text"), QStringLiteral("Formular_Linie"),
      QStringLiteral("Formular_Bitmap"), QStringLiteral("Formular_Zeichenelementgruppe"),
      QStringLiteral("Layouteinstellungen")};
  return types;
}

void AddSiblingElementTypes(CEntryClassInfo& c, int first) {
  // Type i takes position first + i: with first = 10, "Formular_Text" gets 10 and
  // "Layouteinstellungen" gets 14.
  for (int i = 0; i < LayoutElementTypes().size(); ++i)
    c.AddChildType(first + i, LayoutElementTypes()[i]);
}

void AddHeldElementTypes(CEntryClassInfo& c, int first, int list) {
  for (int i = 0; i < LayoutElementTypes().size(); ++i)
    c.AddChildType(first + i, LayoutElementTypes()[i], list);
  // A bare frame element comes only from a stored form; it is kept there.
  c.AddListType(list, QStringLiteral("Rahmenelement"));
}

std::vector<CEntryMenuItem> ElementMenu() {
  return {{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
          {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
          {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}};
}

CFieldDef DoubleFieldDef(const char* name, const char* xmlName, double def, unsigned flags) {
  CFieldDef f;
  f.name = QString::fromUtf8(name);
  f.kind = FieldKind::Double;
  f.flags = flags;
  f.defaultNumber = def;
  f.xmlName = QString::fromUtf8(xmlName);
  return f;
}

QString LayoutFaultText(const CPatternEntry& entry, const CException& e) {
  // An entry without a display name is given by its type alone. With the name Kopf and an empty
  // message, the text is the type name followed by "Kopf" in quotes and ": Fehler beim Zeichnen".
  QString name = entry.GetDisplayName();
  QString text = entry.GetTypeName();
  if (!name.isEmpty()) text += QStringLiteral(" \"") + name + QLatin1Char('"');
  const QString message = e.GetErrorMessage();
  return text + QStringLiteral(": ") +
         (message.isEmpty() ? QStringLiteral("Fehler beim Zeichnen") : message);
}
