// The built-in German texts of the string resources that the text, date
// and holiday functions show (weekday and month names, number words,
// holiday names, the date-format marker). Callers read them through
// LoadResString (res_strings.h), which puts a loaded language module first.
#pragma once

#include <QString>

// The built-in German text of string resource id; empty when there is none.
QString ResourceText(int id);
