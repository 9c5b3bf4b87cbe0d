// The placeholders of the texts and conditions of a form layout: a field
// name in square brackets ("[Bezeichnung]") is replaced by the field's
// value as the entries up the tree answer it.
//
// The text is scanned from its first "[": the name runs to the first "]"
// after it (it may be empty and may hold a "["), every occurrence of that
// placeholder in the text is replaced by the value, and the scan goes on
// at the same place, so that placeholders inside a value are filled in
// turn. An opening bracket without a closing one after it ends the scan;
// a name that no entry answers is removed with its brackets. Each name is
// looked up once per text.
//
// The expansion always ends: a placeholder inside a value that would lead
// back to the value's own name (directly, "[Text]" answered "[Text]", or
// through further values) stays as it is written and is not filled again,
// a chain of values deeper than kMaxPlaceholderDepth is cut there, and the
// scan stops after kMaxPlaceholderSteps replacements or once the text has
// grown past kMaxPlaceholderLength characters. Texts without such a cycle
// expand exactly as described above.
#pragma once

#include <QString>

#include <functional>

inline constexpr int kMaxPlaceholderDepth = 32;
inline constexpr int kMaxPlaceholderSteps = 1024;
inline constexpr qsizetype kMaxPlaceholderLength = 65536;

// lookup: the value of a name, empty when no entry answers.
QString ExpandFieldPlaceholders(const QString& text,
                                const std::function<QString(const QString&)>& lookup);
