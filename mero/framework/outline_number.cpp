/*
 * Keeps an outline number as a linked chain whose first node is the object the caller holds.
 * Changes walk to the end of the chain first, and the text is read from the node asked onwards.
 */
#include "mero/framework/outline_number.h"

#include <utility>

COutlineNumber::COutlineNumber() = default;

// Each assignment takes the following node out before the current one is deleted, so a node dies
// with an empty m_pNext.
COutlineNumber::~COutlineNumber() {
  // Unlink the chain node by node: a deep chain must not recurse.
  std::unique_ptr<COutlineNumber> next = std::move(m_pNext);
  while (next) next = std::move(next->m_pNext);
}

COutlineNumber* COutlineNumber::Last() {
  COutlineNumber* node = this;
  while (node->m_pNext) node = node->m_pNext.get();
  return node;
}

COutlineNumber* COutlineNumber::AppendLevel() {
  COutlineNumber* last = Last();
  last->m_pNext = std::make_unique<COutlineNumber>();
  return last->m_pNext.get();
}

COutlineNumber* COutlineNumber::IncrementLast() {
  COutlineNumber* last = Last();
  ++last->m_nNumber;
  return last;
}

// A single node is left alone, since it is the object itself. Otherwise the walk stops at the last
// but one: 2.1.3 becomes 2.1.
void COutlineNumber::RemoveLastLevel() {
  if (!m_pNext) return;
  COutlineNumber* node = this;
  while (node->m_pNext->m_pNext) node = node->m_pNext.get();
  node->m_pNext.reset();
}

QString COutlineNumber::GetText() const {
  QString text = QString::number(m_nNumber);
  for (const COutlineNumber* node = m_pNext.get(); node; node = node->m_pNext.get())
    text += QLatin1Char('.') + QString::number(node->m_nNumber);
  return text;
}
