/*
 * Keeps the German texts in a table fixed at compile time and finds one by its number with a
 * binary search. The search relies on strictly ascending ids: an entry added out of order could
 * hide itself or its neighbours. As the table is constant, lookups need no lock, unlike the
 * entered texts that LoadResString asks first.
 */
#include "mero/services/resource_text.h"

#include <algorithm>
#include <array>

namespace {

// text points to a string literal, which lives as long as the program, so an entry owns nothing.
struct BuiltInText {
  int id;
  const char16_t* text;
};

// The built-in German texts, sorted by id.
constexpr std::array kBuiltIn = std::to_array<BuiltInText>({
    {10008, u"Mo"},
    {10009, u"Di"},
    {10010, u"Mi"},
    {10011, u"Do"},
    {10012, u"Fr"},
    {10013, u"Sa"},
    {10014, u"So"},
    {10029, u"Ostern"},
    {10030, u"Karfreitag"},
    {10031, u"Rosenmontag"},
    {10032, u"Allerheiligen"},
    {10033, u"Reformationstag"},
    {10034, u"Aschermittwoch"},
    {10035, u"Mariä Himmelfahrt"},
    {10036, u"Tag der deutschen Einheit"},
    {10037, u"Buß- und Bettag"},
    {10039, u"Heiligabend"},
    {10040, u"Ostermontag"},
    {10041, u"erster Weihnachtstag"},
    {10042, u"zweiter Weihnachtstag"},
    {10043, u"Christi Himmelfahrt"},
    {10044, u"Pfingstsonntag"},
    {10045, u"Sylvester"},
    {10046, u"Pfingstmontag"},
    {10047, u"Neujahr"},
    {10048, u"Fronleichnam"},
    {10049, u"heilige drei Könige"},
    {10078, u"zweiter Advent"},
    {10079, u"dritter Advent"},
    {10080, u"vierter Advent"},
    {10081, u"erster Advent"},
    {10137, u"Ja"},
    {10138, u"Nein"},
    {10139, u"Wahr"},
    {10140, u"Falsch"},
    {10141, u"Januar"},
    {10142, u"Februar"},
    {10143, u"März"},
    {10144, u"April"},
    {10145, u"Mai"},
    {10146, u"Juni"},
    {10147, u"Juli"},
    {10148, u"August"},
    {10149, u"September"},
    {10150, u"November"},
    {10151, u"Oktober"},
    {10152, u"Dezember"},
    {10157, u"Datumsformat"},
    {10315, u"Montag"},
    {10316, u"Dienstag"},
    {10317, u"Mittwoch"},
    {10318, u"Donnerstag"},
    {10319, u"Freitag"},
    {10320, u"Samstag"},
    {10321, u"Sonntag"},
    {10372, u"eins"},
    {10373, u"zwei"},
    {10374, u"drei"},
    {10375, u"vier"},
    {10376, u"fünf"},
    {10377, u"sechs"},
    {10378, u"sieben"},
    {10379, u"acht"},
    {10380, u"neun"},
    {10381, u"zehn"},
    {10382, u"elf"},
    {10383, u"zwölf"},
    {10384, u"null"},
    {10385, u"eine"},
    {10386, u"ein"},
});

}  // namespace

QString ResourceText(int id) {
  // Finds the first entry whose id is not below the key. The ids have gaps, so that entry may be a
  // neighbour: 10038 stops at 10039.
  const auto it =
      std::lower_bound(kBuiltIn.begin(), kBuiltIn.end(), id,
                       [](const BuiltInText& entry, int key) { return entry.id < key; });
  // The end test must come first: 10387 lies beyond the last entry and leaves nothing to
  // dereference. For LoadResString the empty result means going on to the resource scripts.
  if (it == kBuiltIn.end() || it->id != id) return QString();
  return QString::fromUtf16(it->text);
}
