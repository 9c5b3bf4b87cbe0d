// A builder of HTML definition lists (CHtmlBuilder), and the page that a
// template with a "#content#" place becomes with them.
#pragma once

#include <QString>

#include "platform/mfc/datetime.h"

class CHtmlBuilder {
 public:
  void AddElement(const QString& tag, const QString& text);      // <tag>text</tag>\n
  void OpenTag(const QString& tag);                              // <tag>
  void CloseTag(const QString& tag);                             // </tag>\n
  void AddDefinition(const QString& term, const QString& text);  // <dt>term</dt><dd>text</dd>\n
  void AddDefinitionDate(const QString& term, const COleDateTime& date);
  // The number with the decimal separator given (empty: the options').
  void AddDefinitionNumber(const QString& term, double value, int decimals,
                           const QString& separator = QString());
  void AddDefinitionInt(const QString& term, int n);
  void AddDefinitionFlag(const QString& term, bool flag);  // "Ja" / "Nein"
  // Reads the template (a Windows text), puts the HTML in place of every
  // "#content#" and writes the target. False when either fails.
  bool WriteIntoTemplate(const QString& template_path, const QString& target_path) const;

  const QString& GetText() const { return m_strText; }

 private:
  QString m_strText;
};
