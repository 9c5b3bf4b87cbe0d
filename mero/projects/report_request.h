// Reports as the project reaches them: the interface a report offers to
// be written into, and the request a report preview sends up for it.
#pragma once

#include "mero/framework/request.h"

#include <QString>

// What the project writes into a report: bold and plain text entries with
// three layout numbers. The report classes implement it.
class IBericht {
 public:
  virtual ~IBericht();
  virtual void AddFetttext(const QString& text, int a, int b, int c) = 0;
  virtual void AddText(const QString& text, int a, int b, int c) = 0;
};

// Sent up by a report preview: the project writes its statistics into the
// target report and answers TRUE.
class CFillReportRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CFillReportRequest)

 public:
  IBericht* GetReport() const { return m_pReport; }
  void SetReport(IBericht* report) { m_pReport = report; }
  QString GetTitle() const { return m_strTitle; }
  void SetTitle(const QString& title) { m_strTitle = title; }

 private:
  IBericht* m_pReport = nullptr;
  QString m_strTitle;
};
