/*
 * Converts a tree of keys to text and back in memory, leaving file access to the caller.
 * FormatStore walks the tree depth first and appends each key's section line, then its values, to
 * one string. ParseStore cuts the text into lines, checks the first as the header, picks a parser
 * for the others by their first character and stops at the first error. The only state carried
 * between lines is the key chosen by the last section line, so the order of lines matters. Writer
 * and reader must change together, because whatever one emits the other has to accept and turn
 * into the same tree.
 */
#include "platform/registry/store_file.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace {

// The trailing blank belongs to the word, so the version digits start directly after it, both when
// writing and when reading.
constexpr std::string_view kHeaderWord = "MERO-REGISTRY ";
constexpr char kHexDigits[] = "0123456789abcdef";

// Writes the high half first, so 0xAF becomes "af". The parameter is unsigned because a negative
// char would index outside the digit table; callers cast before the call.
void AppendHexByte(std::string& out, unsigned char b) {
  out.push_back(kHexDigits[b >> 4]);
  out.push_back(kHexDigits[b & 0x0F]);
}

bool IsControl(unsigned char b) {
  return b < 0x20 || b == 0x7F;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      const size_t n = Utf8SequenceLength(text, i);
      // A zero length means that no valid sequence starts here. Only this one byte is escaped and
      // the scan resumes at the next, so valid text after a stray byte stays readable.
      if (n == 0) {
        out += "\\x";
        AppendHexByte(out, b);
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (b) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        // Control bytes without a short escape end up here, for example 0x1F as \x1f.
        // LineParser::Quoted refuses raw control bytes, so letting one through would make the
        // written file unreadable.
        if (IsControl(b)) {
          out += "\\x";
          AppendHexByte(out, b);
        } else {
          out.push_back(static_cast<char>(b));
        }
    }
    ++i;
  }
}

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  AppendEscaped(out, text);
  out.push_back('"');
}

// True when the text can stand unquoted: valid UTF-8 without control
// characters.
bool IsPlainText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (IsControl(b)) return false;
      ++i;
      continue;
    }
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void AppendHexData(std::string& out, std::string_view data) {
  out.reserve(out.size() + data.size() * 2);
  for (char c : data) AppendHexByte(out, static_cast<unsigned char>(c));
}

void AppendValue(std::string& out, const RegValue& v) {
  if (v.name.empty()) {
    out.push_back('@');
  } else {
    AppendQuoted(out, v.name);
  }
  out.push_back('=');
  const bool text_type = v.type == REG_SZ || v.type == REG_EXPAND_SZ;
  // The last zero is implied by the form and cut off here, and ParseValue adds it again: the bytes
  // "ab" plus zero become sz:"ab". Earlier zeros stay in the text as \0. Data of no bytes at all
  // takes the hex(N) form, which keeps it distinct from sz:"", a single zero byte.
  if (text_type && !v.data.empty() && v.data.back() == '\0') {
    out += v.type == REG_SZ ? "sz:" : "expand_sz:";
    AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    out += "dword:";
    // The data holds the lowest byte first while the text shows the highest first, so the loop
    // runs backwards: the bytes 2a 00 00 00 give 0000002a.
    for (int i = 3; i >= 0; --i) AppendHexByte(out, static_cast<unsigned char>(v.data[i]));
  } else {
    if (v.type == REG_BINARY) {
      out += "hex:";
    } else {
      out += "hex(" + std::to_string(v.type) + "):";
    }
    AppendHexData(out, v.data);
  }
  out.push_back('\n');
}

void AppendSection(std::string& out, const std::vector<const std::string*>& path) {
  std::string joined;
  bool plain = true;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i > 0) joined.push_back('\\');
    joined += *path[i];
    // One name that is not plain text forces the whole path into quotes, since the path is written
    // as a single text.
    plain = plain && IsPlainText(*path[i]);
  }
  // ParseSection takes a quote right after the bracket as the start of a quoted path, so a plain
  // path must not begin with one. Quotes further on are harmless.
  if (!joined.empty() && joined.front() == '"') plain = false;
  out += "\n[";
  if (plain) {
    out += joined;
  } else {
    AppendQuoted(out, joined);
  }
  out += "]\n";
}

// Expects path to hold the names of the ancestors and leaves it as it found it, so that the next
// sibling starts from the same parent. The vector stores pointers into the tree, which therefore
// must not change during the walk.
void AppendKey(std::string& out, const RegKey& key, std::vector<const std::string*>& path) {
  path.push_back(&key.name);
  AppendSection(out, path);
  for (const RegValue& v : key.values) AppendValue(out, v);
  for (const RegKey& sub : key.subkeys) AppendKey(out, sub, path);
  path.pop_back();
}

// ---- parsing ----

class LineParser {
 public:
  // Keeps a view, not a copy, so the line must outlive the parser.
  explicit LineParser(std::string_view line) : s_(line) {}

  bool AtEnd() const { return pos_ >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
  bool Consume(char c) {
    if (AtEnd() || s_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // Leaves the position alone on a mismatch, which lets ParseValue try one type word after another
  // at the same place.
  bool ConsumeWord(std::string_view w) {
    if (s_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }
  std::string_view Rest() const { return s_.substr(pos_); }
  void Skip(size_t n) { pos_ += n; }

  // A quoted text at the current position, unescaped into *out.
  bool Quoted(std::string* out, std::string* why) {
    if (!Consume('"')) return Fail(why, "Anführungszeichen erwartet");
    out->clear();
    while (!AtEnd()) {
      const unsigned char b = static_cast<unsigned char>(s_[pos_]);
      if (b == '"') {
        ++pos_;
        return true;
      }
      if (b == '\\') {
        if (pos_ + 1 >= s_.size()) return Fail(why, "ungültige Escape-Sequenz");
        const char e = s_[pos_ + 1];
        // The position moves past the backslash and the letter before the switch, so for \x the
        // two digits stand at pos_ and pos_ + 1. The length is tested first there, which keeps
        // both reads inside the line: \x1f gives 1 * 16 + 15 = 31.
        pos_ += 2;
        switch (e) {
          case '\\':
            out->push_back('\\');
            break;
          case '"':
            out->push_back('"');
            break;
          case 'n':
            out->push_back('\n');
            break;
          case 'r':
            out->push_back('\r');
            break;
          case 't':
            out->push_back('\t');
            break;
          case '0':
            out->push_back('\0');
            break;
          case 'x': {
            int hi, lo;
            if (pos_ + 1 >= s_.size() || (hi = HexValue(s_[pos_])) < 0 ||
                (lo = HexValue(s_[pos_ + 1])) < 0) {
              return Fail(why, "ungültige Escape-Sequenz");
            }
            out->push_back(static_cast<char>(hi * 16 + lo));
            pos_ += 2;
            break;
          }
          default:
            return Fail(why, "ungültige Escape-Sequenz");
        }
        continue;
      }
      if (IsControl(b)) return Fail(why, "Steuerzeichen im Text");
      if (b >= 0x80) {
        // Raw bytes from 0x80 up must form a valid sequence, which is copied whole. Any other byte
        // is accepted only when written as \xHH, and that escape may produce text that is not
        // valid UTF-8.
        const size_t n = Utf8SequenceLength(s_, pos_);
        if (n == 0) return Fail(why, "ungültiges UTF-8");
        out->append(s_.substr(pos_, n));
        pos_ += n;
        continue;
      }
      out->push_back(static_cast<char>(b));
      ++pos_;
    }
    return Fail(why, "Text ohne schließendes Anführungszeichen");
  }

  // Hex digit pairs up to the end of the line.
  bool HexData(std::string* out, std::string* why) {
    // No digits at all is valid and gives data of zero bytes; an odd count is refused before any
    // pair is read. Moving to the end of the line satisfies the caller's check for leftover
    // characters.
    const std::string_view rest = Rest();
    if (rest.size() % 2 != 0) return Fail(why, "ungültige Hexadezimalziffern");
    out->clear();
    out->reserve(rest.size() / 2);
    for (size_t i = 0; i < rest.size(); i += 2) {
      const int hi = HexValue(rest[i]);
      const int lo = HexValue(rest[i + 1]);
      if (hi < 0 || lo < 0) return Fail(why, "ungültige Hexadezimalziffern");
      out->push_back(static_cast<char>(hi * 16 + lo));
    }
    pos_ = s_.size();
    return true;
  }

  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

 private:
  static bool Fail(std::string* why, const char* text) {
    *why = text;
    return false;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

bool ParseHeader(std::string_view line, std::string* why) {
  if (line.substr(0, kHeaderWord.size()) != kHeaderWord) {
    *why = "Kopfzeile fehlt";
    return false;
  }
  const std::string_view number = line.substr(kHeaderWord.size());
  int version = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), version);
  // The number has to fill the rest of the line, so "1 " or "1x" counts as a missing header and
  // not as version 1.
  if (ec != std::errc() || end != number.data() + number.size() || number.empty()) {
    *why = "Kopfzeile fehlt";
    return false;
  }
  if (version != kStoreFormatVersion) {
    *why = "unbekannte Formatversion " + std::string(number);
    return false;
  }
  return true;
}

// Returns the key that the following value lines belong to, or null with *why set. An empty path
// stands for the root itself. Names are added one by one, so a failure late in the path can leave
// keys behind; ParseStore clears the tree in that case.
RegKey* ParseSection(std::string_view line, RegKey* root, std::string* why) {
  if (line.size() < 2 || line.back() != ']') {
    *why = "ungültige Schlüsselzeile";
    return nullptr;
  }
  // Only the last character closes the section, so a name may contain a bracket: [a]b] yields the
  // path a]b.
  const std::string_view inner = line.substr(1, line.size() - 2);
  std::string path;
  if (!inner.empty() && inner.front() == '"') {
    LineParser p(inner);
    if (!p.Quoted(&path, why)) return nullptr;
    if (!p.AtEnd()) {
      *why = "Zeichen nach dem Schlüsselpfad";
      return nullptr;
    }
  } else {
    if (!IsPlainText(inner)) {
      *why = "ungültiges Zeichen im Schlüsselpfad";
      return nullptr;
    }
    path = inner;
  }
  RegKey* key = root;
  if (path.empty()) return key;
  if (path.back() == '\\') path.pop_back();  // one trailing separator, as the calls allow
  size_t depth = 0;
  size_t start = 0;
  for (;;) {
    const size_t sep = path.find('\\', start);
    const std::string_view name =
        std::string_view(path).substr(start, sep == std::string::npos ? sep : sep - start);
    // The empty name catches a leading or doubled separator, and also a path that was just one
    // separator and is empty after the removal above. Name length is counted in characters, not
    // bytes.
    if (name.empty() || Utf8CharCount(name) > REG_MAX_KEY_NAME || ++depth > kMaxKeyDepth) {
      *why = "ungültiger Schlüsselpfad";
      return nullptr;
    }
    key = &key->AddSubKey(name, FoldName(name));
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  return key;
}

bool ParseValue(std::string_view line, RegKey* key, std::string* why) {
  LineParser p(line);
  std::string name;
  // The name stays empty for this form. A quoted empty name is refused below, so the default value
  // has only one spelling.
  if (p.Consume('@')) {
    // the default value
  } else if (!p.Quoted(&name, why)) {
    return false;
  } else if (name.empty() || Utf8CharCount(name) > REG_MAX_VALUE_NAME) {
    *why = "ungültiger Wertname";
    return false;
  }
  if (!p.Consume('=')) {
    *why = "\"=\" erwartet";
    return false;
  }
  DWORD type;
  std::string data;
  const bool is_sz = p.ConsumeWord("sz:");
  if (is_sz || p.ConsumeWord("expand_sz:")) {
    type = is_sz ? REG_SZ : REG_EXPAND_SZ;
    if (!p.Quoted(&data, why)) return false;
    data.push_back('\0');
  } else if (p.ConsumeWord("dword:")) {
    const std::string_view digits = p.Rest();
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    // The length is checked separately because leading zeros would let from_chars accept more than
    // 8 digits without overflow.
    if (digits.empty() || digits.size() > 8 || ec != std::errc() ||
        end != digits.data() + digits.size()) {
      *why = "ungültige Hexadezimalziffern";
      return false;
    }
    type = REG_DWORD;
    // Splits the number lowest byte first, independent of the machine's byte order: 2a becomes 2a
    // 00 00 00, the reverse of AppendValue.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    p.Skip(digits.size());
  } else if (p.ConsumeWord("hex:")) {
    type = REG_BINARY;
    if (!p.HexData(&data, why)) return false;
  } else if (p.ConsumeWord("hex(")) {
    const std::string_view rest = p.Rest();
    // With "7):6100" left, close is 1, the digits are "7", and skipping close + 2 = 3 characters
    // leaves "6100". A type number beyond 32 bits makes from_chars report an error.
    const size_t close = rest.find("):");
    uint32_t number = 0;
    const std::string_view digits = rest.substr(0, close);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (close == std::string_view::npos || digits.empty() || ec != std::errc() ||
        end != digits.data() + digits.size()) {
      *why = "ungültige Typnummer";
      return false;
    }
    type = number;
    p.Skip(close + 2);
    if (!p.HexData(&data, why)) return false;
  } else {
    *why = "unbekannter Werttyp";
    return false;
  }
  if (!p.AtEnd()) {
    *why = "Zeichen nach dem Ende des Werts";
    return false;
  }
  // Duplicates are found by folded name, so two spellings that fold alike count as the same value.
  const std::string fold = FoldName(name);
  if (key->FindValue(fold)) {
    *why = "Wert doppelt vorhanden";
    return false;
  }
  key->SetValue(name, fold, type, data);
  return true;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

std::string FormatStore(const RegKey& root) {
  std::string out;
  out += kHeaderWord;
  out += std::to_string(kStoreFormatVersion);
  out += "\n; Schlüssel in [Klammern], Werte als \"Name\"=Typ:Daten (sz, expand_sz, dword, hex)\n";
  // The root's values need a section line of their own, since the parser refuses values before the
  // first section. They come first, because after a sub-key's section they would be read as that
  // key's values.
  if (!root.values.empty()) {
    out += "\n[]\n";
    for (const RegValue& v : root.values) AppendValue(out, v);
  }
  std::vector<const std::string*> path;
  // The path starts empty, so the root's own name never appears in the file.
  for (const RegKey& sub : root.subkeys) AppendKey(out, sub, path);
  return out;
}

bool ParseStore(std::string_view text, RegKey* root, StoreParseError* error) {
  *root = RegKey();
  RegKey* current = nullptr;
  size_t line_number = 0;
  size_t pos = 0;
  std::string why;
  bool ok = true;
  // The second condition runs the loop once for an empty text, so an empty file fails on its
  // missing header instead of passing as an empty tree.
  while (pos < text.size() || line_number == 0) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // After a last line without a line feed this lies one past the end of the text; the loop
    // condition then stops before it is used.
    pos = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line_number == 1) {
      // The blank test must come before the calls to front(), as it also catches empty lines.
      // Leading blanks are not skipped, so an indented section or value is an unknown line.
      ok = ParseHeader(line, &why);
    } else if (IsBlank(line) || line.front() == ';') {
      continue;
    } else if (line.front() == '[') {
      // The pointer leads into *root and is replaced at each section line, so it is not used again
      // once another section has added keys to the tree.
      current = ParseSection(line, root, &why);
      ok = current != nullptr;
    } else if (line.front() == '"' || line.front() == '@') {
      if (!current) {
        why = "Wert vor dem ersten Schlüssel";
        ok = false;
      } else {
        ok = ParseValue(line, current, &why);
      }
    } else {
      why = "unbekannte Zeile";
      ok = false;
    }
    if (!ok) break;
  }
  if (ok) return true;
  *root = RegKey();
  if (error) {
    error->line = line_number;
    error->reason = why;
  }
  return false;
}
