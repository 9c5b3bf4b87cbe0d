/*
 * Builds the search pane: two choice boxes, a clear button, the text field and the result list. A
 * changed text reaches HandleCommand, which puts a delayed search job into the shared queue; hits
 * come back through AddSearchResult, each row carrying its tree entry. Review keys and double
 * clicks on a row are passed on to m_pHost, which must be set before the user acts on a row.
 */
#include "mero/panes/search_pane.h"

#include <QEvent>
#include <QPalette>

#include "mero/framework/tree_entry.h"
#include "mero/services/edit_fields.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

IMPLEMENT_DYNCREATE(CSuchListctrl, CTreeEntryListctrl)

CSuchListctrl::CSuchListctrl(QWidget* parent) : CTreeEntryListctrl(parent) {}
CSuchListctrl::~CSuchListctrl() = default;

// The child widgets get this bar as their parent, so Qt deletes them with it.
CSuchfensterBar::CSuchfensterBar(QWidget* parent)
    : QWidget(parent),
      m_pKind(new QComboBox(this)),
      m_pType(new QComboBox(this)),
      m_pClear(new QPushButton(QStringLiteral("X"), this)),
      m_pText(new CControlbarEdit(kTextId, this)),
      m_pList(new CSuchListctrl(this)) {
  setObjectName(QStringLiteral("Suchfenster"));
  m_pKind->setObjectName(QString::number(kBoxId));
  m_pKind->addItems(
      {QStringLiteral("Gesamtsuche"), QStringLiteral("Teilsuche"), QStringLiteral("Indexdatei")});
  m_pKind->setCurrentIndex(0);
  // Both boxes carry the same id.
  m_pType->setObjectName(QString::number(kBoxId));
  m_pType->addItems({QStringLiteral("Bezeichnung"), QStringLiteral("Volltextsuche"),
                     QStringLiteral("Kontrolle"), QStringLiteral("Überprüfen"),
                     QStringLiteral("zu löschende"), QStringLiteral("ohne Texterkennung"),
                     QStringLiteral("ohne Datei")});
  m_pType->setCurrentIndex(0);
  m_pClear->setObjectName(QString::number(kClearId));
  // The button takes the same way by id as the text field's notices, so HandleCommand is the one
  // place that starts searches.
  connect(m_pClear, &QPushButton::clicked, this, [this] { HandleCommand(kClearId); });
  m_pText->setObjectName(QString::number(kTextId));
  StyleSearchField();
  m_pList->setObjectName(QString::number(kListId));
  m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pList->setRootIsDecorated(false);
  if (!m_bColumnsMade) {
    m_pList->SetHighlightMode(2);
    m_pList->InsertColumn(0, QStringLiteral("Name"), CListCtrlEx::LVCFMT_LEFT, 480);
    m_pList->InsertColumn(1, QStringLiteral("Datei"), CListCtrlEx::LVCFMT_LEFT, 216);
    m_pList->InsertColumn(2, QStringLiteral("Dateigröße"), CListCtrlEx::LVCFMT_RIGHT, 184);
    // The sizes sort by their number.
    const BYTE sortTypes[] = {LVEX_NOCASE, LVEX_NOCASE, LVEX_NUM};
    // One type per column, in column order. Compared as text, "1000 Bytes" would come before "900
    // Bytes".
    m_pList->SetColumnSortTypes(sortTypes, 3);
    m_pList->EnableHeaderSort(TRUE);
    m_bColumnsMade = true;
  }
  // Lets the bar see the key presses before the list handles them.
  m_pList->installEventFilter(this);
  connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnListDoubleClick(); });
}

CSuchfensterBar::~CSuchfensterBar() = default;

QString CSuchfensterBar::GetSearchText() const {
  return m_pText->text();
}

void CSuchfensterBar::RestartSearch() {
  // The search runs 2 s after the last change.
  CJobQueue& jobs = CJobQueue::Instance();
  // Taking out the waiting job first makes each change start the delay anew: changes at 0 s and
  // 1.5 s lead to one search at about 3.5 s. The job made by m_searchJob must bear this name, or
  // the next restart does not find it.
  jobs.RemoveJob(QString::fromLatin1(kSearchJobName));
  if (m_searchJob) {
    jobs.AddJob(m_searchJob());
  } else {
    // Without a job maker an empty job with the same name and delay takes its place.
    jobs.AddJob(new CFunctionJob(QString::fromLatin1(kSearchJobName), kSearchDelay, FALSE, [] {}));
  }
}

bool CSuchfensterBar::HandleCommand(unsigned id) {
  if (id == kClearId) {
    m_pText->setText(QString());
    RestartSearch();
  } else if (id == kTextId) {
    const QString text = GetSearchText();
    // A notice that brings the same text again does not push the search further back.
    if (text != m_strLastSearchText) {
      m_strLastSearchText = text;
      RestartSearch();
    }
  }
  return true;
}

// The row shows only the name part of fileName, but the size is read through the full path. A
// folder, a missing file or an empty path gives "-"; a file of 2048 bytes gives "2048 Bytes".
void CSuchfensterBar::AddSearchResult(const QString& text, const QString& fileName,
                                      CTreeEntry* entry) {
  const int row = m_pList->InsertItem(m_pList->GetItemCount(), text);
  m_pList->SetItemText(row, 1, GetFileNamePart(fileName));
  const QFileInfo info(fileName);
  m_pList->SetItemText(
      row, 2, info.isFile() ? QStringLiteral("%1 Bytes").arg(info.size()) : QStringLiteral("-"));
  m_pList->SetItemEntry(row, entry);
}

// Return marks a row as reviewed, keypad plus as to be looked at again, both with the reviewer's
// name; keypad minus marks it for deletion without the name.
const std::vector<SearchReviewKey>& CSuchfensterBar::ReviewKeys() {
  //                        überprüft, noch mal, löschen, Überprüft von
  static const std::vector<SearchReviewKey> keys = {
      {Qt::Key_Return, Qt::NoModifier, {true, false, false, true}},
      {Qt::Key_Plus, Qt::KeypadModifier, {false, true, false, true}},
      {Qt::Key_Minus, Qt::KeypadModifier, {false, false, true, false}},
  };
  return keys;
}

// Only the keypad bit is compared, so Shift+Return still counts as Return, while the plus of the
// main keyboard finds nothing. The result points into the static table and stays valid.
const SearchReviewKey* CSuchfensterBar::FindReviewKey(int key, Qt::KeyboardModifiers modifiers) {
  for (const SearchReviewKey& entry : ReviewKeys()) {
    // The keypad keys only from the keypad; Return without the keypad.
    if (entry.key == key &&
        (modifiers & Qt::KeypadModifier) == (entry.modifiers & Qt::KeypadModifier))
      return &entry;
  }
  return nullptr;
}

bool CSuchfensterBar::OnListKey(int key, Qt::KeyboardModifiers modifiers) {
  const SearchReviewKey* review = FindReviewKey(key, modifiers);
  if (!review) return false;
  QTreeWidgetItem* item = m_pList->currentItem();
  // The current row need not be selected; without a selection the key marks nothing.
  if (!item || !item->isSelected()) return false;
  CTreeEntry* entry = m_pList->GetItemEntry(m_pList->indexOfTopLevelItem(item));
  if (!entry) return false;
  // If the host refuses, the selection stays where it is. Otherwise a Down key is posted, not
  // sent, so the list finishes the present key first. Qt deletes the posted event; on its way it
  // passes eventFilter again, where it matches no review key.
  if (!m_pHost->MarkReviewed(entry, review->marks, g_Options.GetBearbeiter())) return false;
  // The selection moves on to the next row.
  QCoreApplication::postEvent(m_pList,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
  return true;
}

void CSuchfensterBar::OnListDoubleClick() {
  QTreeWidgetItem* item = m_pList->currentItem();
  if (!item) return;
  const int row = m_pList->indexOfTopLevelItem(item);
  const QString text = m_pList->GetItemText(row, 0);
  // A row without a name is not opened. The entry, unlike in OnListKey, is passed on unchecked, so
  // the host may get null.
  if (text.isEmpty()) return;
  m_pHost->ShowSearchResult(m_pList->GetItemEntry(row), text);
}

bool CSuchfensterBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pList && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The key acts on the row and then goes on to the list.
    OnListKey(key->key(), key->modifiers());
  }
  // The base class answers false, which lets the list handle the key as usual.
  return QWidget::eventFilter(watched, event);
}

void CSuchfensterBar::StyleSearchField() {
  m_pText->setFrame(true);
  m_pText->setPlaceholderText(QStringLiteral("Suchtext eingeben"));
  // Starts from the bar's palette and not from the field's own, so that a repeated call picks up
  // the new colours. The disabled colours stay as they are.
  QPalette palette = this->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Button));
  m_pText->setPalette(palette);
}

void CSuchfensterBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The field's own base colour does not follow the bar by itself, so it is set again. This
  // changes the field's palette, not the bar's, and so does not lead back here.
  if (event->type() == QEvent::PaletteChange) StyleSearchField();
}

void CSuchfensterBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int width = event->size().width();
  const int height = event->size().height();
  // The boxes' height stands for their dropped-down list. In a narrow pane
  // they give up width, so that the search text keeps room to be read.
  const int box = std::clamp((width - kMinSearchTextWidth - 28) / 2, kMinBoxWidth, kBoxWidth);
  // The parts stand 1 pixel apart: with boxes 100 wide the second starts at 101, the button at 202
  // and the text at 228. The 28 (three gaps and the 25 of the button) also stands in the box
  // formula above, so the two must change together.
  m_pKind->setGeometry(0, 0, box, m_pKind->sizeHint().height());
  m_pType->setGeometry(box + 1, 0, box, m_pType->sizeHint().height());
  m_pClear->setGeometry(2 * box + 2, 0, 25, 24);
  const int text = 2 * box + 28;
  m_pText->setGeometry(text, 0, std::max(0, width - text), 24);
  // Starts 1 pixel below the text field; the height is held at 0 when the pane is lower than 25.
  m_pList->setGeometry(0, 25, width, std::max(0, height - 25));
}

void CSuchfensterBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The black shows through the 1 pixel gaps that resizeEvent leaves, which gives the dividing
  // lines.
  painter.fillRect(event->rect(), Qt::black);
}
