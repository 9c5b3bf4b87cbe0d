#include "mero/shell/scan_source_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CScanSourceDialog::CScanSourceDialog(const QStringList& names, const QString& current,
                                     QWidget* parent)
    : QDialog(parent), m_pList(new QListWidget(this)) {
  setWindowTitle(Caption());
  setObjectName(QStringLiteral("ScanSourceDialog"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("&Quellen:"), this);
  label->setBuddy(m_pList);
  layout->addWidget(label);
  m_pList->addItems(names);
  const qsizetype at = names.indexOf(current);
  m_pList->setCurrentRow(at >= 0 ? int(at) : 0);
  layout->addWidget(m_pList);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_pList, &QListWidget::itemActivated, this, &QDialog::accept);
}

CScanSourceDialog::~CScanSourceDialog() = default;

QString CScanSourceDialog::GetSelectedName() const {
  const QListWidgetItem* item = m_pList->currentItem();
  return item ? item->text() : QString();
}

QString CScanSourceDialog::Caption() {
  return QStringLiteral("Scanner auswählen");
}
