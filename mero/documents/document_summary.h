// The two summaries of a document file entry that go with its record on
// the clipboard and in a drag: the RTF summary (a heading, the
// designation, the sections "Kommentar", "Eigenschaften", "alte
// Versionen", "Prüfung" and, where there are any, the follow-ups and the
// sequel pages) and the plain-text summary (one line a field). Field
// values are escaped for RTF, so that braces and backslashes in them
// cannot break the text, and every character above 127 is written as
// \'hh of its Windows-1252 byte.
#pragma once

#include <QString>

class CDokumentendatei;

// The RTF summary after the entry's ancestors had their say.
QString DocumentRtfSummary(CDokumentendatei& document);
QString DocumentPlainSummary(CDokumentendatei& document);

// The area as the field reads by name: four decimals, "," when the
// options' decimal separator is exactly ",", else ".".
QString DocumentAreaFieldText(double area);
