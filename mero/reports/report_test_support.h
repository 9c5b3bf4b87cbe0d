// What the tests of the reports share: an entry whose drawing and
// renderings fail as a broken entry would.
#pragma once

#include "mero/reports/report_entry.h"
#include "platform/mfc/exception.h"

#include <QString>

class CFailingReportEntry : public CBerichteintrag {
 public:
  void Draw(ILayoutCanvas* /*dc*/) override { throw CException(QStringLiteral("Eintrag defekt")); }
  void AppendTextLines(CStringArray& /*lines*/, int /*mode*/) override {
    throw CException(QStringLiteral("Eintrag defekt"));
  }
  void AppendHtml(QString& /*out*/) override { throw CException(QStringLiteral("Eintrag defekt")); }
  void WriteHtml(CHtmlReportWriter* /*writer*/) override {
    throw CException(QStringLiteral("Eintrag defekt"));
  }
};
