#include "mero/layouts/placeholder_text.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

// Stands for a "[" that is not to be filled (a placeholder kept as it is
// written); it becomes "[" again at the end.
constexpr char16_t kKeptBracket = 0xE000;

// The placeholder names of a text, scanned left to right.
QStringList NamesIn(const QString& text) {
  QStringList names;
  qsizetype p = text.indexOf(QLatin1Char('['));
  while (p >= 0) {
    const qsizetype q = text.indexOf(QLatin1Char(']'), p + 1);
    if (q < 0) break;
    names << text.mid(p + 1, q - p - 1);
    p = text.indexOf(QLatin1Char('['), q + 1);
  }
  return names;
}

class Expansion {
 public:
  explicit Expansion(const std::function<QString(const QString&)>& lookup) : m_lookup(lookup) {}

  // The value as the lookup gives it, once per name.
  const QString& Raw(const QString& name) {
    auto it = m_raw.find(name);
    if (it == m_raw.end()) it = m_raw.insert(name, m_lookup ? m_lookup(name) : QString());
    return *it;
  }

  // The value with the placeholders kept whose filling would lead back to
  // the name.
  QString Value(const QString& name) {
    QString value = Raw(name);
    if (!value.contains(QLatin1Char('['))) return value;
    for (const QString& inner : NamesIn(value)) {
      QSet<QString> seen;
      if (!LeadsTo(inner, name, 1, seen)) continue;
      const QString placeholder = QLatin1Char('[') + inner + QLatin1Char(']');
      value.replace(placeholder, QString(QChar(kKeptBracket)) + inner + QLatin1Char(']'));
    }
    return value;
  }

 private:
  // Whether filling from's value reaches target (a chain too deep counts).
  bool LeadsTo(const QString& from, const QString& target, int depth, QSet<QString>& seen) {
    if (from == target || depth > kMaxPlaceholderDepth) return true;
    if (seen.contains(from)) return false;
    seen.insert(from);
    const QString value = Raw(from);
    if (!value.contains(QLatin1Char('['))) return false;
    for (const QString& inner : NamesIn(value))
      if (LeadsTo(inner, target, depth + 1, seen)) return true;
    return false;
  }

  const std::function<QString(const QString&)>& m_lookup;
  QHash<QString, QString> m_raw;
};

}  // namespace

QString ExpandFieldPlaceholders(const QString& text,
                                const std::function<QString(const QString&)>& lookup) {
  qsizetype p = text.indexOf(QLatin1Char('['));
  if (p < 0) return text;
  QString t = text;
  Expansion expansion(lookup);
  int steps = 0;
  bool kept = false;
  while (p >= 0) {
    const qsizetype q = t.indexOf(QLatin1Char(']'), p + 1);
    if (q < 0) break;
    if (++steps > kMaxPlaceholderSteps || t.size() > kMaxPlaceholderLength) break;
    const QString name = t.mid(p + 1, q - p - 1);
    const QString value = expansion.Value(name);
    kept = kept || value.contains(QChar(kKeptBracket));
    t.replace(QLatin1Char('[') + name + QLatin1Char(']'), value);
    p = t.indexOf(QLatin1Char('['), p);
  }
  if (kept) t.replace(QChar(kKeptBracket), QLatin1Char('['));
  return t;
}
