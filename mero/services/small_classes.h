// Small helpers of the utilities: a stopwatch on the tick count, the two
// exception types that carry their meaning by type alone, and a builder
// of HTML definition lists.
#pragma once

#include <QString>

#include "platform/mfc/datetime.h"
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

class CETimeout : public CException {
 public:
  CETimeout() : CException(QStringLiteral("Zeitüberschreitung")) {}
};

class CCRCError : public CException {
 public:
  CCRCError() : CException(QStringLiteral("Prüfsummenfehler")) {}
};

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

// Each of red, green and blue raised by percent x 255 / 100 (integer
// arithmetic), at most 255.
COLORREF LightenColor(COLORREF colour, int percent);
