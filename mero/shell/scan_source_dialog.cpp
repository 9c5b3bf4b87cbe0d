/*
 * Shows a pick list while the answer to a slow query is still on its way. The constructor starts
 * the query on a worker thread and a timer that polls its future from the GUI thread, so the
 * widgets are touched by that thread alone. When the answer is ready, Fill replaces the
 * placeholder row and sets m_bListed, which ends WaitUntilListed. The destructor covers a dialog
 * closed before that point.
 */
#include "mero/shell/scan_source_dialog.h"

#include "platform/twain/source_manager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace {

// The row's text is made for reading, so the plain source name is kept under this role; selecting
// and reading back go by it.
constexpr int kNameRole = Qt::UserRole;

}  // namespace

CScanSourceDialog::CScanSourceDialog(std::function<Sources()> list, const QString& current,
                                     QWidget* parent)
    : QDialog(parent), m_pList(new QListWidget(this)), m_strCurrent(current) {
  Build();
  auto* searching = new QListWidgetItem(QStringLiteral("Die Scanner werden gesucht ..."), m_pList);
  searching->setFlags(Qt::NoItemFlags);
  m_pOk->setEnabled(false);
  // The async policy is needed: a deferred task would never report ready, and the poll would go on
  // without end.
  m_listing = std::async(std::launch::async, std::move(list));
  m_pPoll = new QTimer(this);
  m_pPoll->setInterval(50);
  connect(m_pPoll, &QTimer::timeout, this, [this] {
    // A wait of zero seconds only asks for the state, so the GUI thread does not block here.
    if (m_listing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // Stopped before get(), which leaves the future invalid; a further tick must not ask it again.
    m_pPoll->stop();
    Fill(m_listing.get());
  });
  m_pPoll->start();
  QApplication::setOverrideCursor(Qt::BusyCursor);
}

CScanSourceDialog::~CScanSourceDialog() {
  // The worker uses the session: it ends before the dialog's caller goes on.
  if (m_listing.valid()) m_listing.wait();
  // Override cursors stack, so the one set in the constructor is taken back once: by Fill, or here
  // when the list never came.
  if (m_pPoll && !m_bListed) QApplication::restoreOverrideCursor();
}

void CScanSourceDialog::Build() {
  setWindowTitle(Caption());
  setObjectName(QStringLiteral("ScanSourceDialog"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("&Quellen:"), this);
  label->setBuddy(m_pList);
  layout->addWidget(label);
  m_pList->setMinimumWidth(320);
  layout->addWidget(m_pList);
  auto* buttons = new QDialogButtonBox(this);
  m_pOk = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  m_pOk->setDefault(true);
  buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_pList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // The placeholder row has no flags, so activating it does not accept the dialog.
    if (item && item->flags().testFlag(Qt::ItemIsEnabled)) accept();
  });
}

void CScanSourceDialog::Fill(const Sources& sources) {
  const bool waited = m_pPoll != nullptr;
  m_pList->clear();
  for (const CTwainSession::SourceInfo& source : sources) {
    auto* item = new QListWidgetItem(ShownName(source), m_pList);
    item->setData(kNameRole, source.name);
  }
  // Falls back to the first row when the current source is no longer offered; an empty list
  // selects nothing and leaves "Ok" disabled.
  if (!SelectSource(m_strCurrent) && m_pList->count() > 0) m_pList->setCurrentRow(0);
  m_pOk->setEnabled(m_pList->count() > 0);
  if (waited && !m_bListed) QApplication::restoreOverrideCursor();
  m_bListed = true;
}

bool CScanSourceDialog::WaitUntilListed(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  // Handling events lets the poll timer fire, which is what fills the list; with 0 milliseconds
  // the present state is returned at once.
  while (!m_bListed && timer.elapsed() < milliseconds)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return m_bListed;
}

bool CScanSourceDialog::SelectSource(const QString& name) {
  for (int i = 0; i < m_pList->count(); ++i) {
    if (m_pList->item(i)->data(kNameRole).toString() == name) {
      m_pList->setCurrentRow(i);
      return true;
    }
  }
  return false;
}

QString CScanSourceDialog::GetSelectedName() const {
  const QListWidgetItem* item = m_pList->currentItem();
  // The placeholder row carries no name, so it too gives an empty string.
  return item ? item->data(kNameRole).toString() : QString();
}

QString CScanSourceDialog::ShownName(const CTwainSession::SourceInfo& source) {
  if (source.name == QLatin1String(kFolderSourceName)) return source.name;
  // Trimming covers a missing part: an empty vendor with the model "X1" and the name "usb:1" gives
  // "X1 (usb:1)".
  const QString product = (source.vendor + u' ' + source.model).trimmed();
  if (product.isEmpty() || product == source.name) return source.name;
  return product + QStringLiteral(" (") + source.name + u')';
}

QString CScanSourceDialog::Caption() {
  return QStringLiteral("Scanner auswählen");
}
