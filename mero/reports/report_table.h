// The table entry of reports (CBericht_Tabelle): text cells in rows and
// columns, drawn with measured columns and rows (numbers right-aligned,
// the header rows repeated at the top of every new page, optional grid
// lines and a text above a row), and rendered as text lines, RTF and HTML.
// A cell may begin with markup groups: "{\b}", "{\i}", "{\b\i}" and
// "{\fsN}" (N points). The rows can be sorted by a column as text, number,
// date or date and time.
#pragma once

#include "mero/reports/report_entry.h"

#include <QString>

#include <vector>

class CBericht_Tabelle : public CBerichteintrag {
  DECLARE_SERIAL(CBericht_Tabelle)

 public:
  enum SortKind { kSortText = 0, kSortNumber = 1, kSortDate = 2, kSortDateTime = 3 };

  explicit CBericht_Tabelle(int columns = 0);
  ~CBericht_Tabelle() override;

  int GetGridLines() const { return m_nGridLines; }
  void SetGridLines(int v) { m_nGridLines = v; }
  int GetVerticalHeader() const { return m_nVerticalHeader; }
  void SetVerticalHeader(int v) { m_nVerticalHeader = v; }
  int GetTextColumn() const { return m_nTextColumn; }
  void SetTextColumn(int v) { m_nTextColumn = v; }
  int GetTextStartLine() const { return m_nTextStartLine; }
  void SetTextStartLine(int v) { m_nTextStartLine = v; }
  int GetColumns() const { return m_nColumns; }
  int GetHeaderRows() const { return m_nHeaderRows; }
  void SetHeaderRows(int v) { m_nHeaderRows = v; }
  CStringArray& GetCells() { return m_cells; }
  int GetAutoTextWidths() const { return m_nAutoTextWidths; }
  void SetAutoTextWidths(int v) { m_nAutoTextWidths = v; }
  int GetSpaceAfter() const { return m_nSpaceAfter; }
  void SetSpaceAfter(int v) { m_nSpaceAfter = v; }
  int GetLeftIndent() const { return m_nLeftIndent; }
  void SetLeftIndent(int v) { m_nLeftIndent = v; }
  int GetTitleRow() const { return m_nTitleRow; }
  void SetTitleRow(int v) { m_nTitleRow = v; }
  int GetTextIndent() const { return m_nTextIndent; }
  void SetTextIndent(int v) { m_nTextIndent = v; }
  int GetCurrentRow() const { return m_nCurrentRow; }
  void SetCurrentRow(int v) { m_nCurrentRow = v; }
  void SetMargins(int left, int right, int top, int bottom);
  int GetFixedPosition() const { return m_nFixedPosition; }
  void SetFixedPosition(int v) { m_nFixedPosition = v; }
  void SetPosition(double x, double y) {
    m_dPositionX = x;
    m_dPositionY = y;
  }
  QString GetRightColumns() const { return m_strRightColumns; }
  void SetRightColumns(const QString& v) { m_strRightColumns = v; }
  QString GetLeftColumns() const { return m_strLeftColumns; }
  void SetLeftColumns(const QString& v) { m_strLeftColumns = v; }
  const std::vector<int>& GetColumnPixelWidths() const { return m_columnWidths; }
  const std::vector<int>& GetRowPixelHeights() const { return m_rowHeights; }

  // --- Filling ---------------------------------------------------------------
  void DefineColumn(int index, const QString& key, const QString& title);
  void NextRow() { ++m_nCurrentRow; }
  void SetCell(int column, int row, const QString& text);
  void SetCellInCurrentRow(int column, const QString& text);
  void SetBoldCell(int column, int row, const QString& text);
  void SetBoldCellInCurrentRow(int column, const QString& text);
  void SetCellByKey(const QString& key, const QString& text);
  void SetBoldCellByKey(const QString& key, const QString& text);
  void AddRowFromText(const QString& text);
  void SetColumnTextWidth(int column, int characters);
  int GetColumnTextWidth(int column) const;
  void SetRowText(int row, const QString& text);
  void SetRowTextInCurrentRow(const QString& text);
  QString GetRowText(int row) const;
  QString GetCell(int column, int row) const;
  QString GetCellPlainText(int column, int row) const;
  int FindColumn(const QString& key) const;
  int GetRowCount() const;
  // A stable sort of the rows below the title row: equal keys keep their
  // order. Number: unreadable numbers count as 0. Dates: unreadable dates
  // go behind every readable one (ascending and descending alike), in
  // their order.
  void Sort(int column, int kind, BOOL ascending);
  bool IsRightAligned(int column, const QString& plainText) const;

  // --- Outputs ---------------------------------------------------------------
  virtual void DrawCell(int column, int row, ILayoutCanvas* dc);
  void Draw(ILayoutCanvas* dc) override;
  void Measure(ILayoutCanvas* dc) override;
  void WriteHtml(CHtmlReportWriter* writer) override;
  void OnNewPage(ILayoutCanvas* dc) override;
  void AppendTextLines(CStringArray& lines, int mode) override;
  void AppendRtf(QString& out) override;
  void AppendHtml(QString& out) override;
  void ResetFields() override;
  bool CanResume() const override { return true; }
  void DrawFrom(ILayoutCanvas* dc, const CReportResume& from) override;

  // The markup of a cell: weight, italic and size (from the report's font
  // size), and the text after it.
  struct Markup {
    bool bold = false;
    bool italic = false;
    int size = 10;
    QString text;
  };
  Markup ParseMarkup(const QString& cell) const;

 private:
  void DrawSteps(ILayoutCanvas* dc, const CReportResume* from);
  void DrawRow(int row, ILayoutCanvas* dc);
  int RowHeight(int row) const;
  int TableWidth() const;
  bool InList(const QString& list, int column) const;

  int m_nGridLines = 0;
  int m_nVerticalHeader = 0;
  int m_nTextColumn = 0;
  int m_nTextStartLine = 0;
  int m_nColumns = 0;
  int m_nHeaderRows = 1;
  CStringArray m_cells;
  std::vector<int> m_columnWidths;
  int m_nAutoTextWidths = 1;
  std::vector<int> m_textWidths;
  int m_nRowOffset = 15;
  std::vector<int> m_rowHeights;
  int m_nSpaceAfter = 15;
  int m_nLeftIndent = 40;
  CStringArray m_columnKeys;
  int m_nTitleRow = 0;
  int m_nTextIndent = 0;
  int m_nCurrentRow = -1;
  int m_nSpare = 10;
  CStringArray m_rowTexts;
  int m_nMarginLeft = 10;
  int m_nMarginRight = 30;
  int m_nMarginTop = 10;
  int m_nMarginBottom = 10;
  int m_nFixedPosition = 0;
  double m_dPositionX = 0.0;
  double m_dPositionY = 0.0;
  QString m_strRightColumns;
  QString m_strLeftColumns;
  // The width of "0" and the row texts' heights of the last measure.
  int m_nZeroWidth = 0;
  std::vector<int> m_rowTextHeights;
};
