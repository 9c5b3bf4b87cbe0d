// Generated business pages for the recognition benchmark: full A4 letters
// and invoices whose contents come from a seed (senders and recipients,
// streets with house numbers, postcodes and towns, dates in several
// forms, invoice and customer numbers, an item table with quantities, unit
// prices, amounts and totals in euros with decimal commas, IBANs and phone
// numbers, German text with umlauts and ß and a few English words). The
// same seed gives the same page, so runs can be compared.
//
// TPageContent is the page as lines of cells (each cell at the left or
// right of a column), made by MakeLetter or MakeInvoice; SetContent sets it
// on a grey page in one face and gives the source text of what it set, in
// reading order (lines from the top, cells from the left).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rasterctl/recognition/fonts/glyph_rendering.h"

namespace bench_ocr {

// --- What a page says --------------------------------------------------------

// A piece of a line: its text, where it goes across the text width (0 the
// left margin, 1 the right one) and whether that is its left or its right
// end.
struct TCell {
  std::string Text;
  double At = 0;
  bool Right = false;
};

// A line of the page: cells, or a paragraph to be wrapped over the text
// width (Wrap); Gap is the space before it in lines; Large sets it at
// one and a half times the size (a letterhead).
struct TPageLine {
  std::vector<TCell> Cells;
  std::string Wrap;
  double Gap = 0;
  bool Large = false;
  // Kept at the page's foot (the footer lines).
  bool Foot = false;
};

struct TPageContent {
  std::vector<TPageLine> Lines;
  // Paragraphs that may follow the body while there is room.
  std::vector<std::string> Filler;
  // The name under the closing.
  std::string Signature;
};

// The random choices of one page.
class TContentMaker {
 public:
  TContentMaker(uint32_t Seed, bool Euro) : euro_(Euro) {
    // Seeds that differ in a few bits start far apart.
    std::seed_seq seeds{Seed, Seed ^ 0x9E3779B9u, 88u};
    random_.seed(seeds);
  }

  template <size_t N>
  const char* Pick(const char* const (&Items)[N]) {
    return Items[Below(N)];
  }
  size_t Below(size_t N) { return std::uniform_int_distribution<size_t>(0, N - 1)(random_); }
  int Between(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random_); }
  bool Chance(double P) { return std::bernoulli_distribution(P)(random_); }

  // A digit, 1, 3, 5 and 8 drawn more often than the others (the digits a
  // recognition confuses most with l, B, S and 6).
  char Digit() {
    static const char favoured[] = "1358";
    return Chance(0.5) ? favoured[Below(4)] : static_cast<char>('0' + Below(10));
  }
  std::string Digits(int Count, bool NoLeadingZero = true) {
    std::string s;
    for (int i = 0; i < Count; ++i) {
      char d = Digit();
      while (i == 0 && NoLeadingZero && d == '0') d = Digit();
      s += d;
    }
    return s;
  }
  // Digits in groups of Group, separated by blanks.
  std::string Grouped(const std::string& S, int Group) {
    std::string out;
    for (size_t i = 0; i < S.size(); ++i) {
      if (i && i % static_cast<size_t>(Group) == 0) out += ' ';
      out += S[i];
    }
    return out;
  }

  // An amount in cents as German money: "1.284,50 €" (or "EUR" for a face
  // without the euro sign).
  std::string Money(int64_t Cents, bool Sign = true) {
    std::string whole = std::to_string(Cents / 100);
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
      whole.insert(static_cast<size_t>(i), ".");
    char cents[4];
    std::snprintf(cents, sizeof cents, "%02d", static_cast<int>(Cents % 100));
    return whole + "," + cents + (Sign ? (euro_ ? " €" : " EUR") : "");
  }
  const char* Currency() const { return euro_ ? "€" : "EUR"; }

  struct TDate {
    int Day, Month, Year;
  };
  TDate Date() { return {Between(1, 28), Between(1, 12), Between(2024, 2027)}; }
  // The date in one of the forms letters use.
  std::string DateText(const TDate& D) {
    static const char* const months[] = {"Januar",    "Februar", "März",     "April",
                                         "Mai",       "Juni",    "Juli",     "August",
                                         "September", "Oktober", "November", "Dezember"};
    static const char* const days[] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                       "Freitag", "Samstag",  "Sonntag"};
    char text[64];
    switch (Below(5)) {
      case 0:
        std::snprintf(text, sizeof text, "%02d.%02d.%d", D.Day, D.Month, D.Year);
        break;
      case 1:
        std::snprintf(text, sizeof text, "%d. %s %d", D.Day, months[D.Month - 1], D.Year);
        break;
      case 2:
        std::snprintf(text, sizeof text, "%02d.%02d.%02d", D.Day, D.Month, D.Year % 100);
        break;
      case 3:
        std::snprintf(text, sizeof text, "%d-%02d-%02d", D.Year, D.Month, D.Day);
        break;
      default:
        std::snprintf(text, sizeof text, "%s, %d. %s %d", days[Below(7)], D.Day,
                      months[D.Month - 1], D.Year);
        break;
    }
    return text;
  }
  std::string AnyDate() { return DateText(Date()); }

  std::string Person() { return std::string(Pick(kFirstNames)) + " " + Pick(kLastNames); }
  std::string Street() {
    std::string number = std::to_string(Between(1, 185));
    if (Chance(0.15)) number += static_cast<char>('a' + Below(3));
    return std::string(Pick(kStreets)) + " " + number;
  }
  std::string Town() {
    const char* const town = Pick(kTowns);
    // The town's first two digits, then three of its own.
    return std::string(town, 2) + Digits(3, false) + (town + 2);
  }
  std::string Company() {
    return std::string(Pick(kLastNames)) + " " + Pick(kTrades) + " " + Pick(kForms);
  }
  std::string Phone() {
    const std::string area = "0" + Digits(Between(2, 4));
    return Chance(0.5) ? area + " " + Digits(Between(5, 7))
                       : area + " " + Digits(4) + "-" + Digits(Between(2, 3));
  }
  std::string Iban() { return "DE" + Digits(2, false) + " " + Grouped(Digits(18, false), 4); }

  static constexpr const char* kFirstNames[] = {
      "Anna",   "Jürgen",     "Bärbel", "Jörg",    "Günther", "Sören",    "Käthe",  "Lukas",
      "Sophie", "Maximilian", "Björn",  "Marlene", "Heinz",   "Ulrike",   "Frieda", "Klaus",
      "Doris",  "Hannelore",  "Uwe",    "Zoë",     "Rüdiger", "Brigitte", "Malte",  "Gisela"};
  static constexpr const char* kLastNames[] = {
      "Müller",   "Schäfer",  "Weiß",    "Groß",    "Böhm",       "Krüger",   "Köhler",
      "Hoffmann", "Schröder", "Braun",   "Fuchs",   "Jäger",      "Vogel",    "Lindner",
      "Brückner", "Strauß",   "Meißner", "Hübner",  "Zimmermann", "Kaiser",   "Lange",
      "Wolff",    "Bäcker",   "Große",   "Nußbaum", "Löwe",       "Führmann", "Eßer"};
  static constexpr const char* kStreets[] = {
      "Hauptstraße",         "Bahnhofstraße", "Gartenweg",
      "Schloßallee",         "Mühlenweg",     "Am Marktplatz",
      "Lindenstraße",        "Kirchgasse",    "Friedrich-Ebert-Straße",
      "Rosenstraße",         "Goethestraße",  "Talstraße",
      "Brückenstraße",       "Fährweg",       "Uferstraße",
      "Heinrich-Böll-Platz", "Südring",       "Königsallee",
      "Im Großen Feld",      "Zur Mühle"};
  // Towns after the first two digits of their postcodes.
  static constexpr const char* kTowns[] = {
      "50 Köln",         "80 München",  "20 Hamburg",   "10 Berlin",        "04 Leipzig",
      "70 Stuttgart",    "90 Nürnberg", "33 Bielefeld", "48 Münster",       "01 Dresden",
      "37 Göttingen",    "97 Würzburg", "86 Augsburg",  "79 Freiburg",      "18 Rostock",
      "66 Saarbrücken",  "34 Kassel",   "99 Erfurt",    "55 Mainz",         "89 Ulm",
      "38 Braunschweig", "31 Hameln",   "53 Bonn",      "13 Berlin-Spandau"};
  static constexpr const char* kTrades[] = {
      "Haustechnik", "Büroservice", "Druckerei",      "Gärtnerei",        "Elektrotechnik",
      "Bäckerei",    "Metallbau",   "Steuerberatung", "Möbelwerkstätten", "Autohaus",
      "Software",    "Glaserei",    "Dachdeckerei",   "Kältetechnik",     "Feinkost"};
  static constexpr const char* kForms[] = {"GmbH", "KG", "GmbH & Co. KG", "e. K.", "AG", "OHG"};

 private:
  std::mt19937 random_;
  bool euro_;
};

// A line at the left margin (wrapped when it is wider than the text), and
// one at the right margin.
inline TPageLine Left(const std::string& Text, double Gap = 0) {
  return {{}, Text, Gap};
}
inline TPageLine RightAligned(const std::string& Text, double Gap = 0) {
  return {{{Text, 1, true}}, {}, Gap};
}
inline TPageLine Paragraph(const std::string& Text, double Gap = 0.6) {
  return {{}, Text, Gap};
}

// The head both kinds of page share: the sender's letterhead, the return
// address above the recipient's, the recipient, and the sender's
// references and the date.
inline void AddHead(TContentMaker& M, TPageContent& C, const std::string& Sender,
                    const std::string& Street, const std::string& Town,
                    const std::string& Recipient) {
  TPageLine head = Left(Sender);
  head.Large = true;
  C.Lines.push_back(head);
  C.Lines.push_back(Left(Street + " · " + Town));
  C.Lines.push_back(Left("Telefon " + M.Phone() + " · Fax " + M.Phone()));
  C.Lines.push_back(Left(Sender + " · " + Street + " · " + Town, 2.5));
  C.Lines.push_back(Left(Recipient, 0.8));
  if (M.Chance(0.5)) C.Lines.push_back(Left("z. Hd. " + M.Person()));
  C.Lines.push_back(Left(M.Street()));
  C.Lines.push_back(Left(M.Town()));
  std::string town = Town.substr(Town.find(' ') + 1);
  C.Lines.push_back(RightAligned(town + ", " + M.AnyDate(), 2));
}

// The foot of every page: the company's bank, register and tax numbers.
inline void AddFoot(TContentMaker& M, TPageContent& C, const std::string& Sender) {
  static const char* const banks[] = {
      "Sparkasse KölnBonn", "Commerzbank", "Volksbank Mittelhessen",
      "Deutsche Bank",      "Postbank",    "Stadtsparkasse München"};
  static const char* const courts[] = {"Köln", "München", "Düsseldorf", "Hamburg", "Leipzig"};
  TPageLine a = Left(Sender + " · Geschäftsführer: " + M.Person() + " · Amtsgericht " +
                     M.Pick(courts) + " HRB " + M.Digits(5));
  a.Foot = true;
  TPageLine b = Left(std::string(M.Pick(banks)) + " · IBAN " + M.Iban() + " · BIC " +
                     (M.Chance(0.5) ? "COBADEFFXXX" : "GENODE51DIL"));
  b.Foot = true;
  TPageLine c = Left("USt-IdNr. DE " + M.Grouped(M.Digits(9), 3) + " · Steuernummer " +
                     M.Digits(3) + "/" + M.Digits(4) + "/" + M.Digits(4));
  c.Foot = true;
  C.Lines.push_back(a);
  C.Lines.push_back(b);
  C.Lines.push_back(c);
}

// Sentences of a business letter with the numbers filled in.
inline std::string BodySentence(TContentMaker& M) {
  switch (M.Below(14)) {
    case 0:
      return "Wir bestätigen Ihnen hiermit den Eingang Ihrer Bestellung vom " + M.AnyDate() +
             " über " + std::to_string(M.Between(2, 950)) + " Stück.";
    case 1:
      return "Die Lieferung erfolgt voraussichtlich in der " + std::to_string(M.Between(1, 52)) +
             ". Kalenderwoche an die Anschrift " + M.Street() + ", " + M.Town() + ".";
    case 2:
      return "Für Rückfragen stehen wir Ihnen gern zur Verfügung: Telefon " + M.Phone() +
             ", montags bis freitags von " + std::to_string(M.Between(7, 9)) + " bis " +
             std::to_string(M.Between(15, 18)) + " Uhr.";
    case 3:
      return "Größere Mengen über " + std::to_string(M.Between(1, 9) * 500) +
             " Einheiten können wir nur nach vorheriger Absprache liefern.";
    case 4:
      return "Äußerst dringende Aufträge werden bevorzugt bearbeitet, sofern die Übergabe der "
             "Unterlagen bis " +
             M.AnyDate() + " erfolgt.";
    case 5:
      return "Gemäß § " + std::to_string(M.Between(1, 35)) + " Abs. " +
             std::to_string(M.Between(1, 5)) +
             " der Allgemeinen Geschäftsbedingungen beträgt die Gewährleistung " +
             std::to_string(M.Between(6, 36)) + " Monate.";
    case 6:
      return "Unser Service-Team (Support Desk) erreichen Sie unter " + M.Phone() +
             "; das Update der Software steht ab sofort zum Download bereit.";
    case 7:
      return "Der Umsatz des Jahres " + std::to_string(M.Between(2018, 2025)) + " betrug " +
             std::to_string(M.Between(1, 98)) + "," + std::to_string(M.Between(1, 9)) +
             " Millionen Euro, eine Steigerung um " + std::to_string(M.Between(1, 18)) + "," +
             std::to_string(M.Between(1, 9)) + " % gegenüber dem Vorjahr.";
    case 8:
      return "Bitte geben Sie bei Zahlungen stets die Kundennummer " + M.Digits(6) +
             " und die Vorgangsnummer " + M.Digits(4) + "/" + M.Digits(2) + " an.";
    case 9:
      return "Die Prüfung der Anlage bei " + std::to_string(M.Between(18, 23)) +
             " °C Raumtemperatur ergab keine Mängel; ausgenommen sind Verschleißteile wie "
             "Dichtungen, Filter und Zündelektroden.";
    case 10:
      return "Please note that the meeting on " + M.AnyDate() +
             " will be held in English; the agenda and the feedback form are attached.";
    case 11:
      return "Sollten Sie Fragen zu unserem Angebot Nr. " + M.Digits(5) +
             " haben, schreiben Sie uns bitte eine Nachricht an info@" + "beispiel-" + M.Digits(2) +
             ".de oder rufen Sie uns an.";
    case 12:
      return "Die Gebühr für die Verlängerung um " + std::to_string(M.Between(2, 24)) +
             " Monate beläuft sich auf " + M.Money(M.Between(1500, 350000)) +
             " zuzüglich der gesetzlichen Mehrwertsteuer.";
    default:
      return "Wir würden uns freuen, Sie am " + M.AnyDate() + " um " +
             std::to_string(M.Between(8, 17)) + ":" + (M.Chance(0.5) ? "00" : "30") +
             " Uhr in unserem Büro in der " + M.Street() + " begrüßen zu dürfen.";
  }
}

inline std::string BodyParagraph(TContentMaker& M) {
  std::string p;
  for (int i = M.Between(2, 4); i > 0; --i) p += (p.empty() ? "" : " ") + BodySentence(M);
  return p;
}

inline std::string Salutation(TContentMaker& M) {
  return M.Chance(0.5)
             ? "Sehr geehrte Frau " + std::string(M.Pick(TContentMaker::kLastNames)) + ","
             : "Sehr geehrter Herr " + std::string(M.Pick(TContentMaker::kLastNames)) + ",";
}

// A letter: an order confirmation, a reminder or a reply, with a body of
// generated paragraphs.
inline TPageContent MakeLetter(uint32_t Seed, bool Euro) {
  TContentMaker m(Seed, Euro);
  TPageContent c;
  const std::string sender = m.Company(), street = m.Street(), town = m.Town();
  AddHead(m, c, sender, street, town, m.Chance(0.5) ? m.Person() : m.Company());
  static const char* const subjects[] = {"Auftragsbestätigung Nr. ",
                                         "Zahlungserinnerung zur Rechnung ", "Ihre Anfrage Nr. ",
                                         "Angebot Nr. ", "Kündigung des Vertrags Nr. "};
  c.Lines.push_back(Left(std::string(m.Pick(subjects)) + m.Digits(4) + "-" + m.Digits(3), 1.5));
  c.Lines.push_back(Left("Ihr Zeichen: " + std::string(1, "ABKMST"[m.Below(6)]) +
                         std::string(1, "behmrw"[m.Below(6)]) + "/" + m.Digits(3) +
                         " · Kundennummer: " + m.Digits(6) + " · Datum: " + m.AnyDate()));
  c.Lines.push_back(Left(Salutation(m), 1.5));
  for (int i = 0; i < 3; ++i) c.Lines.push_back(Paragraph(BodyParagraph(m)));
  for (int i = 0; i < 6; ++i) c.Filler.push_back(BodyParagraph(m));
  c.Signature = m.Person();
  AddFoot(m, c, sender);
  return c;
}

// An invoice: head, invoice and customer numbers, a table of items with
// quantities, unit prices and amounts, the totals and the terms.
inline TPageContent MakeInvoice(uint32_t Seed, bool Euro, int MaxRows) {
  TContentMaker m(Seed, Euro);
  const int rows = m.Between(3, MaxRows);
  TPageContent c;
  const std::string sender = m.Company(), street = m.Street(), town = m.Town();
  AddHead(m, c, sender, street, town, m.Chance(0.6) ? m.Company() : m.Person());
  const std::string number = "RE-" + std::to_string(m.Between(2024, 2027)) + "-" + m.Digits(5);
  c.Lines.push_back(Left("Rechnung Nr. " + number, 1.5));
  c.Lines.push_back(Left("Kundennummer: K-" + m.Digits(6) + " · Lieferdatum: " + m.AnyDate() +
                         " · Auftrag " + m.Digits(4) + "/" + m.Digits(2)));
  c.Lines.push_back(Left(Salutation(m), 1.2));
  c.Lines.push_back(Paragraph(
      "wir bedanken uns für Ihren Auftrag und erlauben uns, Ihnen die folgenden Leistungen in "
      "Rechnung zu stellen:",
      0.3));
  // The table: position, quantity and unit, the item, unit price, amount.
  c.Lines.push_back({{{"Pos.", 0, false},
                      {"Menge", 0.16, true},
                      {"Bezeichnung", 0.2, false},
                      {"Einzelpreis", 0.8, true},
                      {"Betrag", 1, true}},
                     {},
                     1});
  static const char* const items[] = {"Wartung der Heizungsanlage",
                                      "Kupferrohr 15 mm",
                                      "Dichtungssatz",
                                      "Arbeitszeit Geselle",
                                      "Anfahrtspauschale",
                                      "Druckerpatrone schwarz",
                                      "Kopierpapier A4, 500 Blatt",
                                      "Schreibtischstuhl Modell 38",
                                      "Software-Lizenz (Update)",
                                      "Support-Vertrag 12 Monate",
                                      "Montage und Inbetriebnahme",
                                      "Entsorgung Altgeräte",
                                      "Fußbodenleiste Eiche",
                                      "LED-Leuchtmittel 8,5 W",
                                      "Schließzylinder 30/35",
                                      "Thermostatkopf weiß",
                                      "Übergangsstück 3/4 Zoll",
                                      "Prüfprotokoll",
                                      "Gerüststellung je Tag",
                                      "Farbe seidenmatt, 5 l"};
  // Units with the most of them an item line has.
  static const struct {
    const char* Name;
    int Most;
  } units[] = {{"Stk.", 250}, {"Std.", 40}, {"m", 180}, {"Pkt.", 60}, {"kg", 95}, {"Psch.", 1}};
  int64_t sum = 0;
  for (int row = 1; row <= rows; ++row) {
    const auto& unit = units[m.Below(std::size(units))];
    const int quantity =
        m.Chance(0.3) ? std::min(unit.Most, m.Between(1, 3)) : m.Between(1, unit.Most);
    const int64_t price = m.Chance(0.5) ? m.Between(85, 9999) : m.Between(1000, 199900);
    const int64_t amount = price * quantity;
    sum += amount;
    c.Lines.push_back({{{std::to_string(row), 0, false},
                        {std::to_string(quantity) + " " + unit.Name, 0.16, true},
                        {m.Pick(items), 0.2, false},
                        {m.Money(price), 0.8, true},
                        {m.Money(amount), 1, true}},
                       {},
                       0.15});
  }
  const int rate = m.Chance(0.8) ? 19 : 7;
  const int64_t tax = (sum * rate + 50) / 100;
  c.Lines.push_back({{{"Zwischensumme (netto)", 0.2, false}, {m.Money(sum), 1, true}}, {}, 0.8});
  c.Lines.push_back({{{"zuzüglich " + std::to_string(rate) + " % Mehrwertsteuer", 0.2, false},
                      {m.Money(tax), 1, true}},
                     {},
                     0.15});
  c.Lines.push_back({{{"Gesamtbetrag", 0.2, false}, {m.Money(sum + tax), 1, true}}, {}, 0.15});
  const TContentMaker::TDate due = m.Date();
  c.Lines.push_back(Paragraph("Bitte überweisen Sie den Gesamtbetrag von " + m.Money(sum + tax) +
                                  " ohne Abzug bis zum " + m.DateText(due) +
                                  " unter Angabe der Rechnungsnummer " + number +
                                  " auf das unten genannte Konto.",
                              1.2));
  for (int i = 0; i < 4; ++i) c.Filler.push_back(BodyParagraph(m));
  c.Signature = m.Person();
  AddFoot(m, c, sender);
  return c;
}

// --- Setting a page ----------------------------------------------------------

// Whether R's face draws each character of Characters (UTF-8) with a glyph
// of its own, not with the sign it draws for a character it lacks.
inline bool FaceHas(TGlyphRenderer& R, const std::string& Characters) {
  R.SetRotation(0);
  auto picture = [&R](const std::string& c) {
    TGreyPage page(160, 160);
    R.Draw(page, 40, 110, c);
    return page.Ink;
  };
  // A character of the last private plane: no face of a letter has it.
  const std::vector<uint8_t> missing = picture("\xF4\x8F\xBF\xBD");
  for (size_t pos = 0; pos < Characters.size();) {
    size_t end = pos + 1;
    while (end < Characters.size() && (static_cast<uint8_t>(Characters[end]) & 0xC0) == 0x80) ++end;
    const std::vector<uint8_t> ink = picture(Characters.substr(pos, end - pos));
    bool any = false;
    for (uint8_t v : ink) any = any || v != 0;
    if (!any || ink == missing) return false;
    pos = end;
  }
  return true;
}

// Sets Paragraph's words in lines no wider than Width in R's font: each
// full line goes to Line, which sets it and clears it.
inline void WrapWords(TGlyphRenderer& R, const std::string& Paragraph, int32_t Width,
                      std::string& Current, const std::function<void()>& Line) {
  std::istringstream words(Paragraph);
  std::string word;
  while (words >> word) {
    if (!Current.empty() && R.Advance(Current + " " + word) > Width) Line();
    Current = Current.empty() ? word : Current + " " + word;
  }
  Line();
}

// Sets Content on Page in the face of Body (Large: the same face at one and
// a half times the size) at Dpi, turned by Turn degrees; answers the source
// text of the lines it set. Lines that do not fit above the foot are left
// out; filler paragraphs follow the body while there is room for them and
// the closing.
inline std::string SetContent(TGreyPage& Page, const TPageContent& Content, TGlyphRenderer& Body,
                              TGlyphRenderer& Large, double Points, int32_t Dpi, double Turn) {
  const int32_t margin = Dpi * 2 / 3;
  const int32_t line = static_cast<int32_t>(Points * Dpi / 72 * 1.4);
  const int32_t width = Page.Width - 2 * margin;
  const double t = std::tan(Turn * 3.14159265358979 / 180);
  const int32_t lift = Turn > 0 ? static_cast<int32_t>(width * t) : 0;
  Body.SetRotation(Turn);
  Large.SetRotation(Turn);
  // A line's lines as set: a paragraph wrapped; the cells of a line
  // where they go, or wrapped as one paragraph when they run into each
  // other or over the margins (a wide face at a large size).
  auto lay_out = [&](const TPageLine& l) {
    TGlyphRenderer& r = l.Large ? Large : Body;
    std::vector<std::vector<TCell>> lines;
    std::string text;
    if (!l.Cells.empty()) {
      int32_t end = margin;
      bool fits = true;
      std::vector<TCell> cells;
      for (const TCell& cell : l.Cells) {
        const int32_t at = margin + static_cast<int32_t>(cell.At * width);
        const int32_t advance = r.Advance(cell.Text);
        const int32_t x = cell.Right ? at - advance : at;
        fits = fits && x >= end && x + advance <= margin + width;
        end = x + advance + r.Advance(" ");
        cells.push_back({cell.Text, static_cast<double>(x), false});
        text += (text.empty() ? "" : " ") + cell.Text;
      }
      if (fits) return std::vector<std::vector<TCell>>{cells};
    } else {
      text = l.Wrap;
    }
    std::string current;
    WrapWords(r, text, width, current, [&] {
      if (!current.empty()) lines.push_back({{current, static_cast<double>(margin), false}});
      current.clear();
    });
    return lines;
  };
  auto height_of = [&](const TPageLine& l) { return l.Large ? line * 3 / 2 : line; };
  // The foot's lines from the bottom margin up.
  int32_t foot_height = 0;
  for (const TPageLine& l : Content.Lines)
    if (l.Foot) foot_height += static_cast<int32_t>(lay_out(l).size()) * height_of(l);
  const int32_t foot_top = Page.Height - margin - lift - foot_height;
  const int32_t body_end = foot_top - 2 * line;
  std::string source;
  int32_t y = margin;
  // A line is set whole (each of its wrapped lines) or not at all.
  auto set_line = [&](const TPageLine& l, int32_t end) {
    TGlyphRenderer& r = l.Large ? Large : Body;
    const std::vector<std::vector<TCell>> lines = lay_out(l);
    const int32_t gap = static_cast<int32_t>(l.Gap * line);
    if (y + gap + static_cast<int32_t>(lines.size()) * height_of(l) > end) return false;
    y += gap;
    for (const std::vector<TCell>& cells : lines) {
      y += height_of(l);
      std::string text;
      for (const TCell& cell : cells) {
        const int32_t x = static_cast<int32_t>(cell.At);
        // The turn lifts the line's end: a cell further right sits higher.
        r.Draw(Page, x, y + lift - static_cast<int32_t>((x - margin) * t), cell.Text);
        text += (text.empty() ? "" : " ") + cell.Text;
      }
      source += text + "\n";
    }
    return true;
  };
  bool room = true;
  for (const TPageLine& l : Content.Lines)
    if (!l.Foot && room) room = set_line(l, body_end);
  const TPageLine closing[] = {Left("Mit freundlichen Grüßen", 1), Left(Content.Signature, 2.5)};
  const int32_t closing_height = static_cast<int32_t>(5.5 * line) + 1;
  for (const std::string& filler : Content.Filler)
    if (room) room = set_line(Paragraph(filler), body_end - closing_height);
  for (const TPageLine& l : closing) set_line(l, body_end);
  y = foot_top;
  for (const TPageLine& l : Content.Lines)
    if (l.Foot) set_line(l, Page.Height);
  return source;
}

}  // namespace bench_ocr
