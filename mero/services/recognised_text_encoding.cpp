#include "mero/services/recognised_text_encoding.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "mero/services/path_utils.h"
#include "platform/mfc/exception.h"
#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool HasHighByte(std::string_view bytes) {
  // Eight bytes at a time.
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if (word & 0x8080808080808080ull) return true;
  }
  for (; i < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return true;
  return false;
}

std::string_view WithoutMark(std::string_view bytes) {
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

}  // namespace

bool IsUtf8Text(std::string_view bytes, bool cutAtEnd) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // no overlong form
      if (b == 0xED) high = 0x9F;  // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= n) return cutAtEnd;
      const unsigned char c = s[i + k];
      if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

bool RecodeRecognisedText(std::string_view bytes, bool cutAtEnd, std::string& out, bool* utf8Only) {
  if (utf8Only) *utf8Only = false;
  const std::string_view text = WithoutMark(bytes);
  const bool marked = text.size() != bytes.size();
  // Plain ASCII, or Windows-1252 (a mark followed by bytes that are not
  // UTF-8 is Windows-1252 too: "ï»¿" as such), stays as it is.
  if ((!marked && !HasHighByte(text)) || !IsUtf8Text(text, cutAtEnd)) return false;
  bool lossless = true;
  out = Utf8ToCp1252(text, &lossless);
  if (lossless) return true;
  if (utf8Only) *utf8Only = true;
  out.assign(text);
  return true;
}

std::string RecognisedTextBytes(std::string_view bytes, bool cutAtEnd, bool* utf8Only) {
  std::string out;
  return RecodeRecognisedText(bytes, cutAtEnd, out, utf8Only) ? out : std::string(bytes);
}

QString DecodeRecognisedText(std::string_view bytes, bool cutAtEnd) {
  const std::string_view text = WithoutMark(bytes);
  if ((text.size() != bytes.size() || HasHighByte(text)) && IsUtf8Text(text, cutAtEnd))
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
  const std::string utf8 = Cp1252ToUtf8(bytes);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool ReadRecognisedTextFile(const QString& path, QString& text) {
  struct stat st;
  const QByteArray native = path.toLocal8Bit();
  if (::stat(native.constData(), &st) != 0) return false;
  std::string bytes;
  if (!ReadWholeFile(native.toStdString(), bytes))
    throw CException(QStringLiteral("File error: Can not open file ") + path);
  const QString decoded = DecodeRecognisedText(bytes);
  // The line ends as ReadTextFile folds them, from the front.
  text.clear();
  text.reserve(decoded.size());
  for (qsizetype i = 0; i < decoded.size(); ++i) {
    const QChar c = decoded[i];
    if (c == u'\r' || c == u'\n') {
      const QChar pair = c == u'\r' ? u'\n' : u'\r';
      if (i + 1 < decoded.size() && decoded[i + 1] == pair) ++i;
      text += u'\n';
    } else {
      text += c;
    }
  }
  return true;
}
