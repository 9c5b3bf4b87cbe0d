#include "mero/services/res_strings.h"

#include <mutex>

#include "mero/services/resource_text.h"
#include "platform/ui/resource_script.h"

namespace {

std::mutex g_tableMutex;

std::map<unsigned int, QString>& Table() {
  static std::map<unsigned int, QString> table;
  return table;
}

}  // namespace

QString LoadResString(unsigned int id) {
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const auto it = Table().find(id);
    if (it != Table().end()) return it->second;
  }
  // The built-in German texts, then the resource scripts' tables (they
  // keep their own lock; the first lookup parses the embedded scripts).
  if (id <= 0x7FFFFFFFu) {
    QString text = ResourceText(static_cast<int>(id));
    if (!text.isEmpty()) return text;
  }
  return ui::FindResourceString(id).value_or(QString());
}

void SetResString(unsigned int id, const QString& text) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  Table()[id] = text;
}

void SetResStringTable(std::map<unsigned int, QString> table) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  Table() = std::move(table);
}
