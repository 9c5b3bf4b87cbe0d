/*
 * Measures laps on the tick count; LapText reports the time since the lap tick and restarts it.
 */
#include "mero/services/stopwatch.h"

#include "platform/win/tick_count.h"

CStopwatch g_Stopwatch;

CStopwatch::CStopwatch() : m_nStartTick(GetTickCount()), m_nLapTick(m_nStartTick) {}

QString CStopwatch::LapText() {
  const DWORD now = GetTickCount();
  const QString text = QStringLiteral("%1").arg(now - m_nLapTick, 4, 10, QLatin1Char('0'));
  m_nLapTick = now;
  return text;
}
