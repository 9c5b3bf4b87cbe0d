// What the entry classes of form layouts share in their class tables: the
// five element types that an element, page settings entry or layout takes
// as siblings or children, the menu of the elements, the field rows that
// carry their own XML names, the frame element's items of the stored form
// and the text of a fault met while an entry drew.
#pragma once

#include "mero/framework/entry_class.h"

#include <QString>
#include <QStringList>

class CException;

// "Formular_Text", "Formular_Linie", "Formular_Bitmap",
// "Formular_Zeichenelementgruppe", "Layouteinstellungen", in this order.
const QStringList& LayoutElementTypes();

// The five element types from position first on, without a list: data of
// them dropped or pasted on the entry goes to its parent, after it.
void AddSiblingElementTypes(CEntryClassInfo& c, int first);
// The five element types from position first on, held in the list.
void AddHeldElementTypes(CEntryClassInfo& c, int first, int list);
// "&Kopieren", "&Löschen", "&Einfügen".
std::vector<CEntryMenuItem> ElementMenu();

// A field with the XML name given (the derived one drops blanks).
CFieldDef DoubleFieldDef(const char* name, const char* xmlName, double def = 0,
                         unsigned flags = kFieldStandard);

// The items of the stored form that element groups and page settings
// share (CRahmenelement): the frame element's part (its version and the
// data note) and the data note once more, which the archive writes as a
// reference to the note stored in the part.
enum : int { kStoreFramePart = 100, kStoreNoteAgain = 101 };

// "Formular Text "Name": message" for the fault report of a print job.
QString LayoutFaultText(const CPatternEntry& entry, const CException& e);
