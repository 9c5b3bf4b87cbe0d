// The requests that travel down a form layout: the draw request that every
// text, line and picture answers by drawing itself on the request's
// canvas, the condition check that an element group sends through its
// conditions before it lets a request through to its elements, and the
// page-settings request that collects a layout's margins (the page
// settings entry that the pass reaches last fills it; its defaults are 5,
// 3, 2 and 2 cm).
#pragma once

#include "mero/framework/request.h"

#include <QHash>
#include <QString>

class CFormularlayout;
class ILayoutCanvas;

class CLayoutDrawRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CLayoutDrawRequest)

 public:
  CLayoutDrawRequest() = default;

  ILayoutCanvas* GetDC() const { return m_pCanvas; }
  void SetDC(ILayoutCanvas* canvas) { m_pCanvas = canvas; }
  QHash<QString, QString>* GetValueMap() const { return m_pValueMap; }
  void SetValueMap(QHash<QString, QString>* map) { m_pValueMap = map; }
  CFormularlayout* GetLayout() const { return m_pLayout; }
  void SetLayout(CFormularlayout* layout) { m_pLayout = layout; }

  // A fault while an entry drew: told to the canvas, which keeps it for
  // the report of its print job.
  void NoteFault(const QString& message) const;

 private:
  ILayoutCanvas* m_pCanvas = nullptr;
  QHash<QString, QString>* m_pValueMap = nullptr;
  CFormularlayout* m_pLayout = nullptr;
};

class CConditionCheckRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CConditionCheckRequest)

 public:
  CConditionCheckRequest() = default;
  BOOL Holds() const { return m_bHolds; }
  void SetHolds(BOOL holds) { m_bHolds = holds; }

 private:
  BOOL m_bHolds = TRUE;
};

class CPageSettingsRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CPageSettingsRequest)

 public:
  CPageSettingsRequest() = default;

  double GetStartY() const { return m_dStartY; }
  void SetStartY(double v) { m_dStartY = v; }
  double GetAbstandUnten() const { return m_dAbstandUnten; }
  void SetAbstandUnten(double v) { m_dAbstandUnten = v; }
  double GetAbstandLinks() const { return m_dAbstandLinks; }
  void SetAbstandLinks(double v) { m_dAbstandLinks = v; }
  double GetAbstandRechts() const { return m_dAbstandRechts; }
  void SetAbstandRechts(double v) { m_dAbstandRechts = v; }
  double GetSpalteneinzugLinks() const { return m_dSpalteneinzugLinks; }
  void SetSpalteneinzugLinks(double v) { m_dSpalteneinzugLinks = v; }
  double GetSpalteneinzugRechts() const { return m_dSpalteneinzugRechts; }
  void SetSpalteneinzugRechts(double v) { m_dSpalteneinzugRechts = v; }
  double GetZeilenabstand() const { return m_dZeilenabstand; }
  void SetZeilenabstand(double v) { m_dZeilenabstand = v; }

 private:
  double m_dStartY = 5.0;
  double m_dAbstandUnten = 3.0;
  double m_dAbstandLinks = 2.0;
  double m_dAbstandRechts = 2.0;
  double m_dSpalteneinzugLinks = 0.0;
  double m_dSpalteneinzugRechts = 0.0;
  double m_dZeilenabstand = 0.0;
};
