/*
 * Collects HTML in one string and places it into a template page. Each Add call appends to
 * m_strText, so the order of calls is the order on the page, and the typed variants turn their
 * value into text and pass it to AddDefinition. WriteIntoTemplate leaves the collected text
 * unchanged, so one builder can fill several templates.
 */
#include "mero/services/html_builder.h"

#include "mero/services/date_utils.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"

void CHtmlBuilder::AddElement(const QString& tag, const QString& text) {
  m_strText += u'<' + tag + u'>' + text + QStringLiteral("</") + tag + QStringLiteral(">\n");
}

// Adds no line break and keeps no record of open tags; the caller has to match it with CloseTag.
void CHtmlBuilder::OpenTag(const QString& tag) {
  m_strText += u'<' + tag + u'>';
}

void CHtmlBuilder::CloseTag(const QString& tag) {
  m_strText += QStringLiteral("</") + tag + QStringLiteral(">\n");
}

void CHtmlBuilder::AddDefinition(const QString& term, const QString& text) {
  m_strText += QStringLiteral("<dt>") + term + QStringLiteral("</dt><dd>") + text +
               QStringLiteral("</dd>\n");
}

void CHtmlBuilder::AddDefinitionDate(const QString& term, const COleDateTime& date) {
  AddDefinition(term, FormatDate(date));
}

void CHtmlBuilder::AddDefinitionNumber(const QString& term, double value, int decimals,
                                       const QString& separator) {
  // An empty separator is looked up at the time of the call, so text added earlier keeps the one
  // it was written with.
  AddDefinition(term, FormatDecimal(value, decimals,
                                    separator.isEmpty() ? GetDecimalSeparator() : separator));
}

void CHtmlBuilder::AddDefinitionInt(const QString& term, int n) {
  AddDefinition(term, QString::number(n));
}

void CHtmlBuilder::AddDefinitionFlag(const QString& term, bool flag) {
  AddDefinition(term, flag ? QStringLiteral("Ja") : QStringLiteral("Nein"));
}

bool CHtmlBuilder::WriteIntoTemplate(const QString& template_path,
                                     const QString& target_path) const {
  QString page;
  // Returns before the target is touched when the template cannot be read.
  if (!ReadTextFile(template_path, page)) return false;
  page.replace(QStringLiteral("#content#"), m_strText);
  return WriteTextFile(target_path, page);
}
