/*
 * Picks the popup for a progress run: the installed factory is asked first, and a silent popup
 * stands in when there is none or when it returns null, so callers get a popup either way.
 */
#include "mero/framework/progress.h"

#include <QCoreApplication>

#include <utility>

IProgressPopup::~IProgressPopup() = default;

namespace {
ProgressPopupFactory& Factory() {
  // A function-local static is built on first use, so a factory may be installed even while other
  // files' static objects are still being set up.
  static ProgressPopupFactory factory;
  return factory;
}
}  // namespace

void SetProgressPopupFactory(ProgressPopupFactory factory) {
  Factory() = std::move(factory);
}

std::unique_ptr<IProgressPopup> CreateProgressPopup(const QString& title) {
  if (const auto& factory = Factory()) {
    if (auto popup = factory(title)) return popup;
  }
  return std::make_unique<CSilentProgressPopup>();
}

void CSilentProgressPopup::SetRange(int lower, int upper, int step) {
  m_nLower = lower;
  m_nUpper = upper;
  m_nStep = step;
}

int CSilentProgressPopup::SetPos(int position) {
  return std::exchange(m_nPos, position);
}

int CSilentProgressPopup::StepIt() {
  m_bShown = true;
  return SetPos(m_nPos + m_nStep);
}

void CSilentProgressPopup::SetText(const QString& text) {
  m_strText = text;
}

CEventPump::CEventPump(int intervalMs) : m_nInterval(intervalMs) {
  m_clock.start();
}

void CEventPump::Maybe() {
  if (m_clock.elapsed() < m_nInterval) return;
  m_clock.restart();
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
