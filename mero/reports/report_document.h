// The report document (CBericht): an ordered, owned list of report entries
// with the settings of the printed page (margins, header and footer texts,
// font sizes, a logo) and the bookkeeping of the page being printed. It
// renders itself as plain text lines (the preview), RTF, HTML (a string or
// through the HTML report writer) and on a page (Print): logo, page frame
// (the default header and footer, or a page script), then every entry
// from the first on, each laying itself out through AdvanceY and
// EnsureSpace and drawing only on the page being printed.
//
// Pages are counted once (CountPages), which keeps where every page
// begins; PrintPage then prints one page from its start, so a report of n
// pages is laid out about twice, not n + 1 times.
//
// A failure inside a rendering loop ends the rendering; the error window
// says so (once per print job).
//
// Also here: the page-script provider CReportScriptSource, the parser of
// page scripts CReportScriptParser (comments "//" to the line's end and
// "/* */"), and the font-height rule of reports.
#pragma once

#include "mero/layouts/form_layout.h"
#include "mero/projects/report_request.h"
#include "mero/reports/report_entry.h"
#include "platform/mfc/arrays.h"
#include "platform/mfc/object.h"
#include "platform/mfc/parser.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CBericht_Tabelle;
class CHtmlReportWriter;
class CReportScript;
class ILayoutCanvas;
struct CLayoutFont;

// Supplies the page-frame script of a report.
class CReportScriptSource : public CObject {
  DECLARE_SERIAL(CReportScriptSource)

 public:
  CReportScriptSource();
  ~CReportScriptSource() override;
  // "default.txt"; a relative name is taken in the program folder.
  virtual QString GetScriptFile() const { return QStringLiteral("default.txt"); }
  virtual void BeforeRun(CReportScript* /*script*/) {}
  virtual void AfterRun(CReportScript* /*script*/) {}
  virtual QString GetScriptCaption() const { return QString(); }
  void Serialize(CArchive& /*ar*/) override {}
};

// The parser of page scripts: "//" skips to the next line feed (which
// stays), "/*" past the next "*/" or to the end.
class CReportScriptParser : public CParser {
 public:
  CReportScriptParser() = default;
  explicit CReportScriptParser(const QString& text) : CParser(text) {}
  bool SkipComment() override;
};

// a * b / c rounded as the platform's multiply-divide rounds (halves away
// from zero); -1 for c = 0.
int ReportMulDiv(int a, int b, int c);
// The height of a report font of points on the canvas (negative: the
// characters' height); none when the canvas takes no fonts.
std::optional<int> ReportFontHeight(const ILayoutCanvas& dc, double points);
// A Helvetica font of the report at that height and weight.
CLayoutFont ReportFont(int height, int weight, bool italic = false);

#define MERO_REPORT_FIELD(Type, Name, Default) \
 public:                                       \
  virtual Type Get##Name() const {             \
    return m_##Name;                           \
  }                                            \
  virtual void Set##Name(const Type& value) {  \
    m_##Name = value;                          \
  }                                            \
                                               \
 private:                                      \
  Type m_##Name = Default;

class CBericht : public CObject, public IBericht, public ILayoutReport {
  DECLARE_SERIAL(CBericht)

  MERO_REPORT_FIELD(BOOL, MorePages, FALSE)
  MERO_REPORT_FIELD(QString, LogoPath, QString())
  MERO_REPORT_FIELD(int, LogoX, 0)
  MERO_REPORT_FIELD(int, LogoY, 0)
  MERO_REPORT_FIELD(BOOL, PreviewMode, FALSE)
  MERO_REPORT_FIELD(QString, StyleClass, QString())
  MERO_REPORT_FIELD(int, BorderLeft, 40)
  MERO_REPORT_FIELD(int, BorderRight, 40)
  MERO_REPORT_FIELD(BOOL, HeaderOnFirstPage, TRUE)
  MERO_REPORT_FIELD(int, BorderTop, 120)
  MERO_REPORT_FIELD(int, HeightHeader, 140)
  MERO_REPORT_FIELD(int, PageCounter, 0)
  MERO_REPORT_FIELD(BOOL, HeaderLine, TRUE)
  MERO_REPORT_FIELD(QString, HeaderLeft, QString())
  MERO_REPORT_FIELD(QString, HeaderRight, QStringLiteral("[Druckdatum]"))
  MERO_REPORT_FIELD(int, CurrentPage, 0)
  MERO_REPORT_FIELD(int, SpaceBeneathHeader, 40)
  MERO_REPORT_FIELD(int, MaxPage, 1)
  MERO_REPORT_FIELD(int, FontSizeHeaderFooter, 9)
  MERO_REPORT_FIELD(int, CurrentX, 0)
  MERO_REPORT_FIELD(QString, SpareText1, QString())
  MERO_REPORT_FIELD(QString, SpareText2, QString())
  MERO_REPORT_FIELD(QString, SpareText3, QString())
  MERO_REPORT_FIELD(QString, SpareText4, QString())
  MERO_REPORT_FIELD(QString, SpareText5, QString())
  MERO_REPORT_FIELD(int, TextIndent, 0)
  MERO_REPORT_FIELD(int, SpaceAboveFooter, 40)
  MERO_REPORT_FIELD(int, HeightFooter, 40)
  MERO_REPORT_FIELD(BOOL, FooterLine, TRUE)
  MERO_REPORT_FIELD(QString, FooterLeft, QString())
  MERO_REPORT_FIELD(QString, FooterRight, QStringLiteral("[Seite]/[Seiten]"))
  MERO_REPORT_FIELD(int, MaxY, 0)
  MERO_REPORT_FIELD(int, BorderBottom, 40)
  MERO_REPORT_FIELD(int, MaxX, 600)
  MERO_REPORT_FIELD(double, FontSize, 10.0)
  MERO_REPORT_FIELD(double, FontSizeHeader, 13.0)
  MERO_REPORT_FIELD(double, FontSizeHeader2, 12.0)
  MERO_REPORT_FIELD(double, FontSizeSmall, 8.0)
  // The emphasis texts that a table's "{\b\i}" cells are wrapped into in
  // the plain renderings.
  MERO_REPORT_FIELD(QString, EmphasisPrefix, QString())
  MERO_REPORT_FIELD(QString, EmphasisSuffix, QString())

 public:
  CBericht();
  ~CBericht() override;
  CBericht(const CBericht&) = delete;
  CBericht& operator=(const CBericht&) = delete;

  // The entries in output order (null until the first add).
  CObArray* GetEntries() const { return m_pEntries; }
  int GetEntryCount() const;
  CBerichteintrag* GetEntry(int index) const;
  const CObArray& GetStyles() const { return m_styles; }
  // The page-script provider; owned.
  CReportScriptSource* GetScriptSource() const { return m_pScriptSource; }
  void SetScriptSource(CReportScriptSource* source);

  // --- Emptying --------------------------------------------------------------
  virtual void ResetFields();
  // The entries deleted, CurrentX and CurrentY 0; the page settings stay.
  void Clear();
  void DeleteEntries();

  // --- Adding ----------------------------------------------------------------
  void AddEntry(CBerichteintrag* entry);
  void AddStyle(CBericht_Stil* style);
  void AddText(const QString& text, int userValue, int indent, int spaceAfter) override;
  void AddFetttext(const QString& text, int userValue, int indent, int spaceAfter) override;
  void AddKleinerText(const QString& text, int userValue, int indent, int spaceAfter);
  void AddTextWithClass(const QString& styleClass, const QString& text);
  void AddTextAt(const QString& text, double x, double y, int userValue, int indent,
                 int spaceAfter);
  void AddUeberschrift(const QString& text);
  void AddUeberschrift2(const QString& text);
  void AddUeberschriftAt(const QString& text, double x, double y);
  void AddParagraphs(const QString& text, int userValue, int indent, int spaceAfter);
  // Takes the table (it is deleted when it holds no rows).
  void AddTable(CBericht_Tabelle* table, BOOL hasTitleRow, const QString& title,
                const QString& emptyText);

  // --- Renderings --------------------------------------------------------------
  virtual void GetTextLines(CStringArray& lines, int mode);
  virtual void GetRtf(QString& out);
  virtual void GetHtml(QString& out);
  // FALSE when an entry failed (the rendering ended there).
  virtual int WriteHtml(CHtmlReportWriter* writer);
  virtual void WriteHtmlCell(CHtmlReportWriter* writer);
  virtual void MeasureEntries(ILayoutCanvas* dc);

  // --- Pages -------------------------------------------------------------------
  // One page pass: logo, frame, every entry measured and drawn.
  virtual void Print(ILayoutCanvas* dc);
  virtual void DrawPageFrame(ILayoutCanvas* dc);
  virtual void PreparePage(ILayoutCanvas* /*dc*/) {}
  virtual void BeginPrinting();
  virtual void EndPrinting();
  void AdvanceY(ILayoutCanvas* dc, int dy, CBerichteintrag* entry);
  void EnsureSpace(ILayoutCanvas* dc, int dy, CBerichteintrag* entry);
  bool IsAtBodyTop() const { return m_CurrentY == BodyTop(); }
  QString ExpandPageTexts(const QString& text) const;
  void DrawLogo(ILayoutCanvas* dc);
  int BodyTop() const { return m_BorderTop + m_HeightHeader + m_SpaceBeneathHeader; }
  int BodyBottom() const { return m_MaxY - m_BorderBottom - m_HeightFooter - m_SpaceAboveFooter; }
  int RightEdge() const { return m_MaxX - m_BorderRight; }

  // The counting pass (CurrentPage 0, PageCounter from 1): answers the
  // number of pages and keeps where each page begins.
  int CountPages(ILayoutCanvas* dc);
  // Page n (1 ...) of the last CountPages on the same canvas: logo, frame
  // and the entries from the page's start until the page is full.
  void PrintPage(ILayoutCanvas* dc, int page);
  // Whether an entry may stop laying out: only what would come after the
  // page being printed is left.
  bool StopsAfterPage() const { return m_bPageOnly && m_PageCounter > m_CurrentPage; }

  // Faults of the renderings: while a print job collects them they are
  // kept (and reported by the job once); otherwise the error window shows
  // each at once.
  void CollectFaults(bool on);
  QStringList TakeFaults();

  virtual int GetCurrentY() const { return m_CurrentY; }
  // ILayoutReport: entries begin below the layout at BorderTop.
  int GetTopStart() const override { return m_BorderTop; }
  void SetCurrentY(int y) override { m_CurrentY = y; }

  void Serialize(CArchive& /*ar*/) override {}

  // A CException met inside a rendering loop (the rendering ended there).
  void NoteFault(const QString& message);

 protected:
  // Runs the draw loop from the entry on; the first entry goes on from the
  // resume point when one is given.
  void DrawEntries(ILayoutCanvas* dc, int first, const CReportResume* resume, bool newPage);

 private:
  struct PageStart {
    int entry = 0;
    CReportResume resume;
    int x = 0;
    int y = 0;
    bool newPage = false;
    bool resumable = true;
  };
  void PageBreak(ILayoutCanvas* dc, CBerichteintrag* entry);
  void RunPageScript(ILayoutCanvas* dc, const QString& path);
  void DrawDefaultFrame(ILayoutCanvas* dc);

  int m_CurrentY = 0;
  CObArray* m_pEntries = nullptr;
  CObArray m_styles;
  CReportScriptSource* m_pScriptSource = nullptr;
  std::vector<PageStart> m_pageStarts;
  bool m_bRecording = false;
  bool m_bPageOnly = false;
  int m_nDrawingEntry = -1;
  bool m_bCollectFaults = false;
  QStringList m_faults;
};

#undef MERO_REPORT_FIELD
