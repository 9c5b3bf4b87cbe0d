/*
 * Times laps on the tick count, builds HTML in a string and lightens colours. The definition
 * helpers turn their value into text and pass it to AddDefinition, so its markup is written in one
 * place. Text is appended to m_strText as given, so a caller escapes it beforehand;
 * WriteIntoTemplate then sets the collected text into a page.
 */
#include "mero/services/small_classes.h"

#include <algorithm>

#include "mero/services/date_utils.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"
#include "platform/win/tick_count.h"

CStopwatch g_Stopwatch;

// Members are initialised in the order they are declared, so m_nStartTick is set before m_nLapTick
// copies it.
CStopwatch::CStopwatch() : m_nStartTick(GetTickCount()), m_nLapTick(m_nStartTick) {}

QString CStopwatch::LapText() {
  // One reading serves both the text and the new lap start, so no time is lost between laps.
  const DWORD now = GetTickCount();
  const QString text = QStringLiteral("%1").arg(now - m_nLapTick, 4, 10, QLatin1Char('0'));
  m_nLapTick = now;
  return text;
}

void CHtmlBuilder::AddElement(const QString& tag, const QString& text) {
  m_strText += u'<' + tag + u'>' + text + QStringLiteral("</") + tag + QStringLiteral(">\n");
}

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
  // An unreadable template ends here, before the target is touched.
  if (!ReadTextFile(template_path, page)) return false;
  page.replace(QStringLiteral("#content#"), m_strText);
  return WriteTextFile(target_path, page);
}

COLORREF LightenColor(COLORREF colour, int percent) {
  const int amount = percent * 255 / 100;
  // The sum is limited as an int before the cast: 10 percent adds 25, and 250 + 25 would wrap to
  // 19 in a BYTE.
  auto up = [amount](BYTE c) { return static_cast<BYTE>(std::clamp(c + amount, 0, 255)); };
  return RGB(up(GetRValue(colour)), up(GetGValue(colour)), up(GetBValue(colour)));
}
