/*
 * Keeps a report as an ordered list of entries and renders it as text lines, RTF, HTML or pages on
 * a layout canvas. CountPages() lays the whole report out once and records in m_pageStarts where
 * each page begins; PrintPage() then draws a single page from its record. Adding or deleting
 * entries drops the records, so CountPages() has to run again before pages can be resumed. During
 * drawing AdvanceY() and EnsureSpace() turn an overrun into PageBreak(), which keeps the page
 * counter and the records in step. The page frame comes from a script or a built-in layout, and
 * both change layout fields of the report. A CException raised while rendering ends up in
 * NoteFault().
 */
#include "mero/reports/report_document.h"

#include "mero/framework/document.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/layout_canvas.h"
#include "mero/reports/html_report_writer.h"
#include "mero/reports/report_table.h"
#include "mero/reports/text_entries.h"
#include "mero/script/report_script.h"
#include "mero/services/date_utils.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/datetime.h"
#include "platform/mfc/exception.h"

#include <QFileInfo>
#include <QTime>

#include <cmath>
#include <memory>

IMPLEMENT_SERIAL(CReportScriptSource, CObject, 1)
IMPLEMENT_SERIAL(CBericht, CObject, 1)

namespace {

// The HIMETRIC size of a picture from its resolution (96 dpi without one).
int PictureHimetric(int pixels, int dotsPerMeter) {
  // Dots per metre times 0.0254 gives dots per inch, and an inch has 2540 HIMETRIC units: 96
  // pixels at 96 dpi become 2540.
  const double dpi = dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 96.0;
  return int(std::lround(pixels * 2540.0 / dpi));
}

}  // namespace

// --- Page scripts ------------------------------------------------------------------------

CReportScriptSource::CReportScriptSource() = default;
CReportScriptSource::~CReportScriptSource() = default;

bool CReportScriptParser::SkipComment() {
  const QString& text = GetText();
  const int position = GetPosition();
  if (position + 2 > text.size()) return false;
  if (text[position] != u'/') return false;
  if (text[position + 1] == u'/') {
    const qsizetype end = text.indexOf(QLatin1Char('\n'), position + 2);
    SetPosition(end < 0 ? int(text.size()) : int(end));
    return true;
  }
  if (text[position + 1] == u'*') {
    const qsizetype end = text.indexOf(QLatin1String("*/"), position + 2);
    SetPosition(end < 0 ? int(text.size()) : int(end) + 2);
    return true;
  }
  return false;
}

// Computes a * b / c rounded to the nearest whole number, halves away from zero, and gives -1 for
// c = 0. The product is formed in 64 bits so that it cannot overflow. Half the divisor is added
// with the sign of the product: 7 * 1 / 2 is (7 + 1) / 2 = 4, and -7 * 1 / 2 is (-7 - 1) / 2 = -4.
int ReportMulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const qint64 product = qint64(a) * b;
  const qint64 half = (product >= 0) == (c > 0) ? c / 2 : -c / 2;
  return int((product + half) / c);
}

// Gives no height when the canvas has no attribute context to measure against, and the caller then
// has to do without a font of its own. Fractions of a point are cut off: 9.5 counts as 9.
std::optional<int> ReportFontHeight(const ILayoutCanvas& dc, double points) {
  if (!dc.HasAttributeContext()) return std::nullopt;
  return FontHeightOfPoints(dc, int(points));
}

CLayoutFont ReportFont(int height, int weight, bool italic) {
  CLayoutFont font;
  font.face = QStringLiteral("Helvetica");
  font.height = height;
  font.weight = weight;
  font.italic = italic;
  return font;
}

// --- The document ---------------------------------------------------------------------------

CBericht::CBericht() = default;

// The report owns its entries and its script source, so whoever hands them over must not delete
// them.
CBericht::~CBericht() {
  DeleteEntries();
  delete m_pScriptSource;
}

int CBericht::GetEntryCount() const {
  return m_pEntries ? int(m_pEntries->GetSize()) : 0;
}

// Returns null for an index outside the list, including the -1 that m_nDrawingEntry holds while
// nothing is drawn. The cast is unchecked, so the list may hold nothing but CBerichteintrag
// objects.
CBerichteintrag* CBericht::GetEntry(int index) const {
  if (!m_pEntries || index < 0 || index >= m_pEntries->GetSize()) return nullptr;
  return static_cast<CBerichteintrag*>(m_pEntries->GetAt(index));
}

void CBericht::SetScriptSource(CReportScriptSource* source) {
  // Setting the same source again must do nothing, or the object would be deleted and its dangling
  // pointer kept.
  if (source == m_pScriptSource) return;
  delete m_pScriptSource;
  m_pScriptSource = source;
}

void CBericht::ResetFields() {
  DeleteEntries();
  SetScriptSource(nullptr);
  // Every field back to its default (the style list stays).
  m_MorePages = FALSE;
  m_LogoPath.clear();
  m_LogoX = m_LogoY = 0;
  m_PreviewMode = FALSE;
  m_StyleClass.clear();
  m_BorderLeft = 40;
  m_BorderRight = 40;
  m_HeaderOnFirstPage = TRUE;
  m_BorderTop = 120;
  m_HeightHeader = 140;
  m_PageCounter = 0;
  m_HeaderLine = TRUE;
  m_HeaderLeft.clear();
  m_HeaderRight = QStringLiteral("[Druckdatum]");
  m_CurrentPage = 0;
  m_SpaceBeneathHeader = 40;
  m_MaxPage = 1;
  m_FontSizeHeaderFooter = 9;
  m_CurrentX = m_CurrentY = 0;
  m_SpareText1.clear();
  m_SpareText2.clear();
  m_SpareText3.clear();
  m_SpareText4.clear();
  m_SpareText5.clear();
  m_TextIndent = 0;
  m_SpaceAboveFooter = 40;
  m_HeightFooter = 40;
  m_FooterLine = TRUE;
  m_FooterLeft.clear();
  m_FooterRight = QStringLiteral("[Seite]/[Seiten]");
  // The footer is placed upwards from m_MaxY. With 0 it would lie above the page, so the page
  // height has to be set before a page is drawn.
  m_MaxY = 0;
  m_BorderBottom = 40;
  m_MaxX = 600;
  m_FontSize = 10.0;
  m_FontSizeHeader = 13.0;
  m_FontSizeHeader2 = 12.0;
  m_FontSizeSmall = 8.0;
  m_pageStarts.clear();
}

// Empties the report for new content but keeps borders, header and footer texts, styles and script
// source, which ResetFields() would set back, apart from the styles.
void CBericht::Clear() {
  DeleteEntries();
  m_CurrentX = 0;
  m_CurrentY = 0;
}

void CBericht::DeleteEntries() {
  // The records refer to entries by index, so they go before the early return and before any entry
  // is deleted.
  m_pageStarts.clear();
  if (!m_pEntries) return;
  for (qsizetype i = 0; i < m_pEntries->GetSize(); ++i) {
    try {
      // CObArray holds bare pointers and does not delete what they point to, so each entry is
      // deleted here. Setting the list to null afterwards lets this method run twice, as it does
      // when ResetFields() is followed by the destructor.
      delete m_pEntries->GetAt(i);
    } catch (const CException& e) {
      ReportFrameworkError(QString(), e.GetErrorMessage(), FALSE);
    }
  }
  delete m_pEntries;
  m_pEntries = nullptr;
}

// --- Adding -----------------------------------------------------------------------------------

void CBericht::AddEntry(CBerichteintrag* entry) {
  // A null entry is ignored. Any other one belongs to the report from here on, and the list itself
  // is only created with the first entry.
  if (!entry) return;
  if (!m_pEntries) m_pEntries = new CObArray;
  entry->SetReport(this);
  m_pEntries->Add(entry);
  // A new entry can shift the page ends, so the recorded starts no longer hold. Until CountPages()
  // runs again, PrintPage() lays the report out from its beginning.
  m_pageStarts.clear();
}

void CBericht::AddStyle(CBericht_Stil* style) {
  // Null is kept out here, which lets WriteHtml() pass on each style without a check.
  if (style) m_styles.Add(style);
}

namespace {

// Builds a text entry of the given class with the settings that the text kinds share. The result
// belongs to no one until AddEntry() takes it.
template <class T>
T* NewText(const QString& text, int userValue, int indent, int spaceAfter,
           const QString& styleClass) {
  auto* entry = new T;
  entry->SetText(text);
  entry->SetIndent(indent);
  entry->SetSpaceAfter(spaceAfter);
  entry->SetUserValue(userValue);
  entry->SetStyleClass(styleClass);
  return entry;
}

}  // namespace

void CBericht::AddText(const QString& text, int userValue, int indent, int spaceAfter) {
  AddEntry(NewText<CBericht_Text>(text, userValue, indent, spaceAfter, m_StyleClass));
}

void CBericht::AddFetttext(const QString& text, int userValue, int indent, int spaceAfter) {
  AddEntry(NewText<CBericht_Fetttext>(text, userValue, indent, spaceAfter, m_StyleClass));
}

void CBericht::AddKleinerText(const QString& text, int userValue, int indent, int spaceAfter) {
  AddEntry(NewText<CBericht_Kleiner_Text>(text, userValue, indent, spaceAfter, m_StyleClass));
}

// Uses the given style class for this one text, with the fixed indent and spacing of 20, and
// leaves m_StyleClass as it was.
void CBericht::AddTextWithClass(const QString& styleClass, const QString& text) {
  AddEntry(NewText<CBericht_Text>(text, 0, 20, 20, styleClass));
}

// The position and the placed flag are set before the entry joins the report. Unlike AddText(),
// this does not apply m_StyleClass.
void CBericht::AddTextAt(const QString& text, double x, double y, int userValue, int indent,
                         int spaceAfter) {
  auto* entry = NewText<CBericht_Text>(text, userValue, indent, spaceAfter, QString());
  entry->SetPlaced(TRUE);
  entry->SetPlaceX(x);
  entry->SetPlaceY(y);
  AddEntry(entry);
}

void CBericht::AddUeberschrift(const QString& text) {
  auto* entry = new CBericht_Ueberschrift;
  entry->SetText(text);
  entry->SetSpaceBefore(60);
  entry->SetStyleClass(m_StyleClass);
  AddEntry(entry);
}

void CBericht::AddUeberschrift2(const QString& text) {
  auto* entry = new CBericht_Ueberschrift2;
  entry->SetText(text);
  entry->SetSpaceBefore(90);
  entry->SetStyleClass(m_StyleClass);
  AddEntry(entry);
}

void CBericht::AddUeberschriftAt(const QString& text, double x, double y) {
  auto* entry = new CBericht_Ueberschrift;
  entry->SetPlaced(TRUE);
  entry->SetPlaceX(x);
  entry->SetPlaceY(y);
  entry->SetText(text);
  entry->SetSpaceBefore(60);
  AddEntry(entry);
}

// Makes one text entry per line. A leading size mark is exactly 8 characters long, as in
// "(Size12)", and is put before each line, because every line becomes an entry that has to carry
// the size itself: "(Size12)A" and "B" on the next line become "(Size12)A" and "(Size12)B".
void CBericht::AddParagraphs(const QString& text, int userValue, int indent, int spaceAfter) {
  QString rest = text;
  rest.remove(QLatin1Char('\r'));
  QString prefix;
  if (rest.startsWith(QLatin1String("(Size"))) prefix = TakeLeft(rest, 8);
  const QStringList lines = SplitQuotedFields(rest, QLatin1Char('\n'), 8192);
  for (int i = 0; i < lines.size(); ++i) {
    auto* entry =
        NewText<CBericht_Text>(prefix + lines[i], userValue, indent, spaceAfter, m_StyleClass);
    // The lines form one group: with three lines the first does not close it, the second neither
    // opens nor closes it, and the last does not open it. A single line keeps both defaults.
    if (i > 0) entry->SetOpensGroup(FALSE);
    if (i < lines.size() - 1) entry->SetClosesGroup(FALSE);
    AddEntry(entry);
  }
}

void CBericht::AddTable(CBericht_Tabelle* table, BOOL hasTitleRow, const QString& title,
                        const QString& emptyText) {
  if (!table) return;
  const int rows = table->GetRowCount();
  // The title row does not count as content: with one, a table of 1 row is empty and a table of 2
  // rows is not.
  const bool empty = hasTitleRow ? rows <= 1 : rows <= 0;
  if (!empty) {
    if (!title.isEmpty()) AddUeberschrift2(title);
    AddEntry(table);
    return;
  }
  // The table was handed over with the call, so it is deleted when it is not added. A caller must
  // not touch it afterwards unless it knows the table had content.
  delete table;
  if (!emptyText.isEmpty()) AddText(emptyText, 0, 20, 20);
}

// --- Renderings -------------------------------------------------------------------------------

void CBericht::CollectFaults(bool on) {
  m_bCollectFaults = on;
}

// Hands the collected messages over and leaves the list empty, so the same fault is not returned
// twice.
QStringList CBericht::TakeFaults() {
  QStringList faults;
  faults.swap(m_faults);
  return faults;
}

// While collecting, an equal message is kept once, since the same fault tends to come back on each
// page. Otherwise it is reported at once.
void CBericht::NoteFault(const QString& message) {
  if (m_bCollectFaults) {
    if (!m_faults.contains(message)) m_faults << message;
    return;
  }
  ReportFrameworkError(message, QStringLiteral("Der Bericht wurde nicht vollständig ausgegeben."),
                       FALSE);
}

// Appends to the lines passed in. The first exception ends the loop, and what the entries before
// it have added stays.
void CBericht::GetTextLines(CStringArray& lines, int mode) {
  try {
    for (int i = 0; i < GetEntryCount(); ++i) GetEntry(i)->AppendTextLines(lines, mode);
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
}

void CBericht::GetRtf(QString& out) {
  // Replaces what the string held, whereas GetHtml() and GetTextLines() append to theirs.
  out = QStringLiteral(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0"
      " Times New Roman;}}"
      "\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408");
  try {
    for (int i = 0; i < GetEntryCount(); ++i) GetEntry(i)->AppendRtf(out);
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
  // Stands behind the catch so that the outermost RTF group is closed even when an entry failed.
  out += QLatin1Char('}');
}

void CBericht::GetHtml(QString& out) {
  try {
    for (int i = 0; i < GetEntryCount(); ++i) GetEntry(i)->AppendHtml(out);
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
}

int CBericht::WriteHtml(CHtmlReportWriter* writer) {
  if (!writer) return FALSE;
  // The styles go to the writer before the first entry, whose output may name them. FALSE means
  // that there was no writer or that an entry failed; the writer then already holds part of the
  // report.
  for (qsizetype i = 0; i < m_styles.GetSize(); ++i)
    writer->AddStyle(static_cast<CBericht_Stil*>(m_styles.GetAt(i)));
  try {
    for (int i = 0; i < GetEntryCount(); ++i) GetEntry(i)->WriteHtml(writer);
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
    return FALSE;
  }
  return TRUE;
}

void CBericht::WriteHtmlCell(CHtmlReportWriter* writer) {
  if (!writer) return;
  writer->WriteRaw(QStringLiteral("<td>"));
  try {
    for (int i = 0; i < GetEntryCount(); ++i) GetEntry(i)->WriteHtmlCell(writer);
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
  // Written after a fault as well, so that the table cell opened above does not stay open.
  writer->WriteRaw(QStringLiteral("</td><BR>\r\n"));
}

// Lets an exception through to Print(), which notes it and still tries to draw.
void CBericht::MeasureEntries(ILayoutCanvas* dc) {
  for (int i = 0; i < GetEntryCount(); ++i) GetEntry(i)->Measure(dc);
}

// --- Pages ------------------------------------------------------------------------------------

void CBericht::BeginPrinting() {
  try {
    for (int i = 0; i < GetEntryCount(); ++i) GetEntry(i)->BeginPrinting();
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
}

void CBericht::EndPrinting() {
  try {
    for (int i = 0; i < GetEntryCount(); ++i) GetEntry(i)->EndPrinting();
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
}

void CBericht::Print(ILayoutCanvas* dc) {
  if (!dc) return;
  m_CurrentX = m_BorderLeft;
  m_CurrentY = BodyTop();
  DrawLogo(dc);
  DrawPageFrame(dc);
  try {
    // Measuring comes after the page frame, because a page script may have changed borders and
    // font sizes that the entries are measured by.
    MeasureEntries(dc);
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
  DrawEntries(dc, 0, nullptr, false);
}

// Draws from entry first to the end, asking StopsAfterPage() before each one. With a resume state
// the first entry goes on where it was cut, and the entries behind it are drawn in full.
void CBericht::DrawEntries(ILayoutCanvas* dc, int first, const CReportResume* resume,
                           bool newPage) {
  try {
    for (int i = first; i < GetEntryCount(); ++i) {
      if (StopsAfterPage()) break;
      // Tells PageBreak() which entry is being drawn, so that it can record the right resume
      // state. It goes back to -1 after the loop, also when an entry has thrown.
      m_nDrawingEntry = i;
      CBerichteintrag* entry = GetEntry(i);
      if (i == first && resume) {
        // Repeats the call that PageBreak() made when the page was counted, so the entry starts
        // the page in the same way.
        if (newPage) entry->OnNewPage(dc);
        entry->DrawFrom(dc, *resume);
      } else {
        entry->Draw(dc);
      }
    }
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
  m_nDrawingEntry = -1;
}

// Moves down first and breaks when the bottom is passed. With the bottom at 1000, going from 990
// by 10 stays on the page and by 20 breaks. The excess is not carried over, since the new page
// starts at BodyTop().
void CBericht::AdvanceY(ILayoutCanvas* dc, int dy, CBerichteintrag* entry) {
  m_CurrentY += dy;
  if (m_CurrentY > BodyBottom()) PageBreak(dc, entry);
}

// Asks for room without moving: the page breaks only if dy would not fit, so a block can be kept
// in one piece.
void CBericht::EnsureSpace(ILayoutCanvas* dc, int dy, CBerichteintrag* entry) {
  if (m_CurrentY + dy > BodyBottom()) PageBreak(dc, entry);
}

void CBericht::PageBreak(ILayoutCanvas* dc, CBerichteintrag* entry) {
  m_CurrentY = BodyTop();
  ++m_PageCounter;
  m_MaxPage = m_PageCounter;
  // Adds one record per break, so the start of page n stands at index n - 1; CountPages() has put
  // in the one for page 1. It is taken before OnNewPage(), because DrawEntries() makes that call
  // again when the page is resumed. A break outside any entry is marked as not resumable.
  if (m_bRecording) {
    PageStart start;
    start.entry = m_nDrawingEntry;
    start.x = m_CurrentX;
    start.y = m_CurrentY;
    start.newPage = entry != nullptr;
    const CBerichteintrag* drawing = GetEntry(m_nDrawingEntry);
    start.resumable = drawing && drawing->CanResume();
    if (drawing) start.resume = drawing->GetResume();
    m_pageStarts.push_back(start);
  }
  if (entry) entry->OnNewPage(dc);
  // While page 3 is printed, the break that raises the counter to 4 shows that more pages follow.
  if (m_PageCounter > m_CurrentPage) m_MorePages = TRUE;
}

// Runs a full Print() on the canvas with page 0 as the current page, which also keeps the logo
// out. Borders and canvas should match the later printing, because the recorded positions are
// reused as they are. Without a canvas the result is 1.
int CBericht::CountPages(ILayoutCanvas* dc) {
  m_CurrentX = 0;
  m_CurrentY = 0;
  m_CurrentPage = 0;
  m_PageCounter = 1;
  m_MorePages = FALSE;
  m_pageStarts.clear();
  m_pageStarts.push_back(PageStart());
  m_bRecording = true;
  Print(dc);
  m_bRecording = false;
  m_MaxPage = m_PageCounter;
  return m_PageCounter;
}

void CBericht::PrintPage(ILayoutCanvas* dc, int page) {
  if (!dc) return;
  // PageBreak() overwrites m_MaxPage with its running count: printing page 2 of 5 would leave 3.
  // The total is therefore kept here and put back on both ways out.
  const int total = m_MaxPage;
  m_CurrentX = 0;
  m_CurrentY = 0;
  m_CurrentPage = page;
  m_PageCounter = 1;
  m_MorePages = FALSE;
  // The range is tested before the element is read. A page is laid out from the start of the
  // report when the records were dropped, when the number is out of range, or when the entry could
  // not resume at that point.
  const bool known =
      page >= 1 && page <= int(m_pageStarts.size()) && m_pageStarts[size_t(page - 1)].resumable;
  if (!known) {
    // Without a start of its own the page is laid out from the report's
    // start.
    Print(dc);
    m_MaxPage = total;
    return;
  }
  m_CurrentX = m_BorderLeft;
  m_CurrentY = BodyTop();
  DrawLogo(dc);
  // The frame is drawn while m_MaxPage still holds the total, so the footer of page 2 of 5 reads
  // 2/5. MeasureEntries() is not called on this path; the entries are drawn with what the earlier
  // layout measured.
  DrawPageFrame(dc);
  m_bPageOnly = true;
  if (page == 1) {
    DrawEntries(dc, 0, nullptr, false);
  } else {
    const PageStart& start = m_pageStarts[size_t(page - 1)];
    // Set after the frame, which has moved m_CurrentY to BodyTop(). Counter and maximum take the
    // values they had when the counting run reached this page, so the next break counts on from
    // there.
    m_CurrentX = start.x;
    m_CurrentY = start.y;
    m_PageCounter = page;
    m_MaxPage = page;
    DrawEntries(dc, start.entry, &start.resume, start.newPage);
  }
  m_bPageOnly = false;
  m_MaxPage = total;
}

QString CBericht::ExpandPageTexts(const QString& text) const {
  QString out = text;
  // The closing bracket keeps this from matching the start of "[Seiten]". On page 2 of 5 the
  // default footer "[Seite]/[Seiten]" becomes "2/5".
  out.replace(QLatin1String("[Seite]"), QString::number(m_CurrentPage));
  out.replace(QLatin1String("[Seiten]"), QString::number(m_MaxPage));
  const QString today = FormatDate(COleDateTime::GetCurrentTime());
  out.replace(QLatin1String("[Druckdatum]"), today);
  out.replace(QLatin1String("[Datum]"), today);
  return out;
}

void CBericht::DrawLogo(ILayoutCanvas* dc) {
  if (m_CurrentPage != 1 || m_LogoPath.isEmpty() || !dc) return;
  const QImage picture = dc->LoadPicture(m_LogoPath, PictureFormat::Any);
  if (picture.isNull()) return;
  const int W = PictureHimetric(picture.width(), picture.dotsPerMeterX());
  const int H = PictureHimetric(picture.height(), picture.dotsPerMeterY());
  // Turns HIMETRIC into canvas units, with 1270 added to round: a width of 2540 at a resolution of
  // 300 gives 300.
  const int w = (dc->GetResolutionX() * W + 1270) / 2540;
  const int h = (dc->GetResolutionY() * H + 1270) / 2540;
  if (w <= 0 || h <= 0) return;
  const QRect target(m_LogoX, m_LogoY, w, h);
  // Over the window colour where the picture is transparent.
  dc->FillRectangle(target, RGB(255, 255, 255));
  dc->DrawPicture(picture, target);
}

void CBericht::DrawPageFrame(ILayoutCanvas* dc) {
  if (!dc) return;
  QString path;
  if (m_pScriptSource) {
    const QString file = m_pScriptSource->GetScriptFile();
    if (!file.isEmpty()) {
      path = ResolvePath(GetProgramFolderPath(), file);
      // A script that does not exist is passed over without a message, and the page gets the
      // default frame.
      if (!FileExists(path)) path.clear();
    }
  }
  if (!path.isEmpty())
    RunPageScript(dc, path);
  else
    DrawDefaultFrame(dc);
  // Taken again because both kinds of frame can change the header height and the borders that the
  // body starts below.
  m_CurrentY = BodyTop();
}

void CBericht::DrawDefaultFrame(ILayoutCanvas* dc) {
  const std::optional<int> height = ReportFontHeight(*dc, m_FontSizeHeaderFooter);
  const CLayoutFont font = ReportFont(height.value_or(0), 400);
  // Without a font height a null font is passed, which leaves the choice to the canvas. The
  // pointer refers to the local font above, so it is good only within this method.
  const CLayoutFont* used = height ? &font : nullptr;
  try {
    const int h = dc->MeasureText(QStringLiteral("A"), used).height();
    // Header and footer are one line high each, measured on this canvas; the values set before are
    // overwritten.
    m_HeightHeader = h;
    m_HeightFooter = h;
    const int right = RightEdge();
    if (!(m_CurrentPage == 1 && !m_HeaderOnFirstPage)) {
      dc->DrawText(QPoint(m_BorderLeft, m_BorderTop), ExpandPageTexts(m_HeaderLeft), used,
                   LayoutTextAlign::Left);
      dc->DrawText(QPoint(right, m_BorderTop), ExpandPageTexts(m_HeaderRight), used,
                   LayoutTextAlign::Right);
      if (m_HeaderLine) {
        const QPoint line[2] = {QPoint(m_BorderLeft, m_BorderTop + m_HeightHeader),
                                QPoint(right, m_BorderTop + m_HeightHeader)};
        dc->DrawPolyline(line, 2, 0);
      }
    }
    // The footer is reckoned from the bottom of the page: with a height of 2000, a border of 40
    // and a line of 30 it starts at 1930.
    const int y = m_MaxY - m_BorderBottom - m_HeightFooter;
    dc->DrawText(QPoint(m_BorderLeft, y), ExpandPageTexts(m_FooterLeft), used,
                 LayoutTextAlign::Left);
    dc->DrawText(QPoint(right, y), ExpandPageTexts(m_FooterRight), used, LayoutTextAlign::Right);
    if (m_FooterLine) {
      const QPoint line[2] = {QPoint(m_BorderLeft, y), QPoint(right, y)};
      dc->DrawPolyline(line, 2, 0);
    }
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
}

// Needs a script source, which DrawPageFrame() has checked. The layout fields go into the script
// as variables, the script draws the frame, and the changed values come back into the report. When
// loading or parsing fails, the page stays without a frame.
void CBericht::RunPageScript(ILayoutCanvas* dc, const QString& path) {
  const QString scriptFile = m_pScriptSource->GetScriptFile();
  CReportScriptParser parser;
  try {
    parser.LoadFile(path);
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
    return;
  }
  std::unique_ptr<CReportScript> script = ParseReportScript(parser);
  if (!script) {
    ReportFrameworkError(QStringLiteral("Error in ") + scriptFile + QStringLiteral(": ") +
                             parser.GetErrorText() + QLatin1Char(' ') +
                             QString::number(parser.GetErrorLine()) + QLatin1Char('/') +
                             QString::number(parser.GetErrorColumn()),
                         QString(), TRUE);
    return;
  }
  script->SetSourceText(parser.GetText());
  script->m_strFilePath = path;
  // The caption names the folder that the script's pictures are found in;
  // without one they are found beside the script.
  const QString caption = m_pScriptSource->GetScriptCaption();
  script->m_strBaseFolder = caption.isEmpty() ? QFileInfo(path).absolutePath() : caption;
  const QString date = FormatDate(COleDateTime::GetCurrentTime());
  const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).left(5);
  // During CountPages() the script sees page 0 here, and MaxPage is not yet the final total.
  script->AddNumberVariable(QStringLiteral("CurrentPage"), m_CurrentPage);
  script->AddNumberVariable(QStringLiteral("MaxPage"), m_MaxPage);
  script->AddTextVariable(QStringLiteral("PrintDate"), date);
  script->AddTextVariable(QStringLiteral("PrintTime"), time);
  script->AddTextVariable(QStringLiteral("Date"), date);
  script->AddTextVariable(QStringLiteral("Time"), time);
  // Lengths are handed over as scaled numbers and have to be read back with the scaled getter
  // below, or they would change with each page.
  script->AddScaledNumberVariable(QStringLiteral("BorderLeft"), m_BorderLeft);
  script->AddScaledNumberVariable(QStringLiteral("BorderTop"), m_BorderTop);
  script->AddScaledNumberVariable(QStringLiteral("BorderRight"), m_BorderRight);
  script->AddScaledNumberVariable(QStringLiteral("SpaceBeneathHeader"), m_SpaceBeneathHeader);
  script->AddScaledNumberVariable(QStringLiteral("SpaceAboveFooter"), m_SpaceAboveFooter);
  script->AddTextVariable(QStringLiteral("FooterLeft"), m_FooterLeft);
  script->AddTextVariable(QStringLiteral("FooterRight"), m_FooterRight);
  script->AddScaledNumberVariable(QStringLiteral("BorderBottom"), m_BorderBottom);
  script->AddScaledNumberVariable(QStringLiteral("MaxX"), m_MaxX);
  script->AddScaledNumberVariable(QStringLiteral("MaxY"), m_MaxY);
  script->AddNumberVariable(QStringLiteral("FontSize"), m_FontSize);
  script->AddNumberVariable(QStringLiteral("FontSizeHeader"), m_FontSizeHeader);
  script->AddNumberVariable(QStringLiteral("FontSizeHeader2"), m_FontSizeHeader2);
  script->AddNumberVariable(QStringLiteral("FontSizeSmall"), m_FontSizeSmall);
  script->AddScaledNumberVariable(QStringLiteral("HeightFooter"), m_HeightFooter);
  script->AddNumberVariable(QStringLiteral("FontSizeHeaderFooter"), m_FontSizeHeaderFooter);
  // Called once the variables are in place, so the source can add to them or replace them before
  // the script starts.
  m_pScriptSource->BeforeRun(script.get());
  try {
    script->Run(*dc);
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
  // Read back even after a failed run. The fields belong to the report, so a border changed on one
  // page is the starting value for the next. Page numbers, date and time are not read back.
  script->GetScaledIntVariable(QStringLiteral("BorderLeft"), m_BorderLeft);
  script->GetScaledIntVariable(QStringLiteral("BorderTop"), m_BorderTop);
  script->GetScaledIntVariable(QStringLiteral("BorderRight"), m_BorderRight);
  script->GetScaledIntVariable(QStringLiteral("SpaceBeneathHeader"), m_SpaceBeneathHeader);
  script->GetScaledIntVariable(QStringLiteral("SpaceAboveFooter"), m_SpaceAboveFooter);
  script->GetTextVariable(QStringLiteral("FooterLeft"), m_FooterLeft);
  script->GetTextVariable(QStringLiteral("FooterRight"), m_FooterRight);
  script->GetScaledIntVariable(QStringLiteral("BorderBottom"), m_BorderBottom);
  script->GetScaledIntVariable(QStringLiteral("MaxX"), m_MaxX);
  script->GetScaledIntVariable(QStringLiteral("MaxY"), m_MaxY);
  script->GetNumberVariable(QStringLiteral("FontSize"), m_FontSize);
  script->GetNumberVariable(QStringLiteral("FontSizeHeader"), m_FontSizeHeader);
  script->GetNumberVariable(QStringLiteral("FontSizeHeader2"), m_FontSizeHeader2);
  script->GetNumberVariable(QStringLiteral("FontSizeSmall"), m_FontSizeSmall);
  script->GetScaledIntVariable(QStringLiteral("HeightFooter"), m_HeightFooter);
  script->GetIntVariable(QStringLiteral("FontSizeHeaderFooter"), m_FontSizeHeaderFooter);
  // The script is destroyed when this method returns, so the source must not keep the pointer.
  m_pScriptSource->AfterRun(script.get());
}
