// Time measured on the system tick count: the stopwatch (CStopwatch, with
// the program's one g_Stopwatch) and the exception of a wait that took too
// long (CETimeout).
#pragma once

#include <QString>

#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

// Start and lap tick (milliseconds of the system tick count), both set at
// construction.
class CStopwatch : public CObject {
 public:
  CStopwatch();
  virtual DWORD GetStartTick() const { return m_nStartTick; }
  virtual void SetStartTick(DWORD tick) { m_nStartTick = tick; }
  virtual DWORD GetLapTick() const { return m_nLapTick; }
  virtual void SetLapTick(DWORD tick) { m_nLapTick = tick; }
  // The milliseconds since the lap tick, at least four digits ("0042");
  // the lap tick then becomes the current tick count.
  QString LapText();

 private:
  DWORD m_nStartTick;
  DWORD m_nLapTick;
};

extern CStopwatch g_Stopwatch;

// A time-out: the type alone says what happened.
class CETimeout : public CException {
 public:
  CETimeout() : CException(QStringLiteral("Zeitüberschreitung")) {}
};
