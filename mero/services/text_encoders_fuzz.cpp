// Fuzz entry of the text scanner and the XML value form: the input, read as
// UTF-8, is tokenised, encoded and decoded, and parsed as a typed date.
// Checked: the tokens give back the text without its blanks, and decoding
// the encoded text gives back the text with control characters as blanks
// and line ends as CR LF.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "mero/services/text_encoders.h"
#include "platform/mfc/parser.h"

namespace {

QString Normalised(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += QStringLiteral("\r\n");
    } else if (c.unicode() < 32) {
      out += QLatin1Char(' ');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  CParser parser(text);
  QString joined;
  for (QString token = parser.NextToken(); !token.isEmpty(); token = parser.NextToken()) {
    joined += token;
  }
  QString unblanked = text;
  for (const QChar blank : {u' ', u'\n', u'\t', u'\r'}) unblanked.remove(blank);
  if (joined != unblanked || !parser.AtEnd()) __builtin_trap();

  if (DecodeXmlText(EncodeXmlText(text)) != Normalised(text)) __builtin_trap();
  (void)DecodeXmlText(text);

  const COleDateTime now(2026, 12, 13, 20, 45, 10);
  (void)ParseDateInput(text, true, now);
  (void)ParseDateInput(text, false, now);
  (void)ParseTimeInput(text, now);
  (void)NormalizeTimeInput(text);
  return 0;
}
