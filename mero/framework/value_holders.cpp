/*
 * Ends the value holders and guards a named mutex: locking and unlocking check owns_lock first, so
 * repeated calls do nothing and destruction releases it.
 */
#include "mero/framework/value_holders.h"

#include <utility>

CIntHolder::~CIntHolder() = default;
CDoubleHolder::~CDoubleHolder() = default;
CInterfaceBase::~CInterfaceBase() = default;

CMutexHolder::CMutexHolder(QString name) : m_strName(std::move(name)) {}

CMutexHolder::~CMutexHolder() {
  if (m_lock.owns_lock()) m_lock.unlock();
}

void CMutexHolder::Lock() {
  if (!m_lock.owns_lock()) m_lock.lock();
}

void CMutexHolder::Unlock() {
  if (m_lock.owns_lock()) m_lock.unlock();
}
