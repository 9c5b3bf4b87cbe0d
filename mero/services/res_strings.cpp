#include "mero/services/res_strings.h"

#include <mutex>

#include "mero/services/resource_text.h"

namespace {

std::mutex g_tableMutex;

std::map<unsigned int, QString>& Table() {
  static std::map<unsigned int, QString> table;
  return table;
}

}  // namespace

QString LoadResString(unsigned int id) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  const auto it = Table().find(id);
  if (it != Table().end()) return it->second;
  // The built-in German texts.
  return id <= 0x7FFFFFFFu ? ResourceText(static_cast<int>(id)) : QString();
}

void SetResString(unsigned int id, const QString& text) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  Table()[id] = text;
}

void SetResStringTable(std::map<unsigned int, QString> table) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  Table() = std::move(table);
}
