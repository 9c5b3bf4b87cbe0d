#include "rasterctl/codecs/ccitt.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "rasterctl/codecs/bit_order.h"

namespace {

// ---------------------------------------------------------------------------
// Code tables (T.4 tables 2 and 3). Index 0..63 terminating, 64..90 make-up
// (64..1728), 91..103 extended make-up (1792..2560), 104 EOL.

constexpr const char* kWhiteTerm[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};
constexpr const char* kWhiteMakeup[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};
constexpr const char* kBlackTerm[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};
constexpr const char* kBlackMakeup[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101"};
constexpr const char* kExtMakeup[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111"};
constexpr const char* kEol = "000000000001";

struct TCode {
  uint16_t Value = 0;
  uint8_t Length = 0;
};

constexpr TCode ParseCode(const char* s) {
  TCode c;
  for (; *s; ++s) {
    c.Value = static_cast<uint16_t>((c.Value << 1) | (*s == '1' ? 1 : 0));
    ++c.Length;
  }
  return c;
}

constexpr int kEolIndex = 104;

constexpr const char* CodeText(bool black, int index) {
  if (index < 64) return black ? kBlackTerm[index] : kWhiteTerm[index];
  if (index < 91) return black ? kBlackMakeup[index - 64] : kWhiteMakeup[index - 64];
  if (index < 104) return kExtMakeup[index - 91];
  return kEol;
}

constexpr int IndexRun(int index) {
  return index < 64 ? index : (index - 63) * 64;
}

struct TEncodeTables {
  TCode Codes[2][105]{};
};

constexpr TEncodeTables BuildEncodeTables() {
  TEncodeTables t;
  for (int colour = 0; colour < 2; ++colour)
    for (int i = 0; i < 105; ++i) t.Codes[colour][i] = ParseCode(CodeText(colour == 1, i));
  return t;
}

constexpr TEncodeTables kEnc = BuildEncodeTables();

// Decoding tables: the next 12 (white) or 13 (black) bits give an entry of
// code length (bits 12..15, 0 = no code) and run (bits 0..11; 0xFFF = EOL).
constexpr int kWhiteBits = 12;
constexpr int kBlackBits = 13;
constexpr uint16_t kEolRun = 0xFFF;

// Mode codes (T.4 table 4): 1 pass, 2 horizontal, 3..9 vertical -3..+3.
enum : int { kModePass = 1, kModeHorizontal = 2, kModeV0 = 6 };
constexpr const char* kModeCodes[10] = {"",    "0001", "001", "0000010", "000010",
                                        "010", "1",    "011", "000011",  "0000011"};

struct TDecodeTables {
  uint16_t White[1 << kWhiteBits]{};
  uint16_t Black[1 << kBlackBits]{};
  uint8_t Mode[128]{};  // mode | length << 4; 0 = invalid (EOL and extension prefixes)
  uint8_t Reverse[256]{};
};

constexpr TDecodeTables BuildDecodeTables() {
  TDecodeTables t;
  for (int colour = 0; colour < 2; ++colour) {
    const int bits = colour ? kBlackBits : kWhiteBits;
    uint16_t* table = colour ? t.Black : t.White;
    for (int i = 0; i < 105; ++i) {
      const TCode c = kEnc.Codes[colour][i];
      const int shift = bits - c.Length;
      const uint16_t run = i == kEolIndex ? kEolRun : static_cast<uint16_t>(IndexRun(i));
      const uint16_t entry = static_cast<uint16_t>((c.Length << 12) | run);
      for (int k = 0; k < (1 << shift); ++k) table[(c.Value << shift) + k] = entry;
    }
  }
  for (int m = 1; m <= 9; ++m) {
    const TCode c = ParseCode(kModeCodes[m]);
    const int shift = 7 - c.Length;
    for (int k = 0; k < (1 << shift); ++k)
      t.Mode[(c.Value << shift) + k] = static_cast<uint8_t>(m | (c.Length << 4));
  }
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int k = 0; k < 8; ++k)
      if (b & (1 << k)) r |= 0x80 >> k;
    t.Reverse[b] = static_cast<uint8_t>(r);
  }
  return t;
}

constexpr TDecodeTables kDec = BuildDecodeTables();

// ---------------------------------------------------------------------------
// Bit reader over the input of one row: 64-bit window, bytes past the end
// read as 0, never loaded.

struct TBitReader {
  const uint8_t* P;
  const uint8_t* End;
  uint64_t Acc = 0;  // next bits, left-aligned; bits below N are 0 or the true next bits
  int N = 0;         // valid bits in Acc
  int64_t Pos = 0;   // bits passed since Input[0]
  bool Reverse;

  TBitReader(const uint8_t* input, int64_t avail, int bitPos, bool reverse)
      : P(input), End(input + std::max<int64_t>(avail, 0)), Reverse(reverse) {
    Refill();
    Skip(bitPos);
  }

  void Refill() {
    if (End - P >= 8) {
      uint64_t w;
      std::memcpy(&w, P, 8);
      if (Reverse) w = ReverseBitsInBytes(w);
      w = __builtin_bswap64(w);
      Acc |= w >> N;
      const int take = (64 - N) >> 3;
      P += take;
      N += take * 8;
    } else {
      while (N <= 56) {
        uint8_t b = 0;
        if (P < End) {
          b = *P++;
          if (Reverse) b = kDec.Reverse[b];
        }
        Acc |= static_cast<uint64_t>(b) << (56 - N);
        N += 8;
      }
    }
  }
  void Ensure() {
    if (N < 32) Refill();
  }
  uint32_t Peek(int bits) const { return static_cast<uint32_t>(Acc >> (64 - bits)); }
  void Skip(int bits) {
    Acc <<= bits;
    N -= bits;
    Pos += bits;
  }
};

constexpr int kRunInvalid = -1;
constexpr int kRunEol = -2;
constexpr int kRunCap = 1 << 28;

// One run of a colour: terminating code after any make-up codes. An invalid
// code is not consumed.
template <bool Black>
inline int DecodeRun(TBitReader& br) {
  int run = 0;
  for (;;) {
    br.Ensure();
    const uint16_t e = Black ? kDec.Black[br.Peek(kBlackBits)] : kDec.White[br.Peek(kWhiteBits)];
    const int len = e >> 12;
    if (len == 0) return kRunInvalid;
    br.Skip(len);
    const int r = e & 0xFFF;
    if (r == kEolRun) return kRunEol;
    run = std::min(run + r, kRunCap);
    if (r < 64) return run;
  }
}

inline uint16_t PeekWhite(TBitReader& br) {
  br.Ensure();
  return kDec.White[br.Peek(kWhiteBits)];
}

// EOL before the row: an EOL is consumed; an invalid code starts a search bit
// by bit (fill bits before an EOL pass this way). Returns false when a valid
// run code stands in place of the EOL (it is not consumed).
bool ReadEol(TBitReader& br, int64_t limitBits) {
  uint16_t e = PeekWhite(br);
  if ((e >> 12) != 0) {
    if ((e & 0xFFF) == kEolRun) {
      br.Skip(12);
      return true;
    }
    return false;
  }
  while (br.Pos < limitBits) {
    br.Skip(1);
    e = PeekWhite(br);
    if ((e >> 12) == 0) continue;
    br.Skip(e >> 12);
    if ((e & 0xFFF) == kEolRun) return true;
  }
  return true;
}

// Changing elements of the row being decoded: strictly increasing positions
// below the width; a change at the position of the last one cancels it.
struct TChangeSink {
  int32_t* C;
  int N = 0;
  void Add(int x) {
    if (N > 0 && C[N - 1] == x)
      --N;
    else
      C[N++] = x;
  }
};

// Runs of a one-dimensional row. Returns false for damaged data.
bool DecodeRuns1D(TBitReader& br, int64_t limitBits, int width, TChangeSink& cur) {
  int a0 = 0;
  bool black = false;
  bool ok = true;
  while (a0 < width && br.Pos < limitBits) {
    int run = black ? DecodeRun<true>(br) : DecodeRun<false>(br);
    if (run < 0) {
      ok = false;
      break;
    }
    if (run > width - a0) {
      run = width - a0;
      ok = false;
    }
    a0 += run;
    if (a0 < width) cur.Add(a0);
    black = !black;
  }
  if (a0 < width) {
    ok = false;
    if (cur.N & 1) cur.Add(a0);  // pixels not decoded stay white
  }
  return ok;
}

// A two-dimensional row against the reference changes (RefCount changes
// below Width, then Width at least four times). Returns false for damaged
// data.
bool DecodeRuns2D(TBitReader& reader, int64_t limitBits, int width, const int32_t* ref,
                  int refCount, TChangeSink& cur) {
  // The reader and the sink in locals: stores of changes cannot touch them,
  // so they stay in registers.
  TBitReader br = reader;
  int32_t* const out = cur.C;
  int n = cur.N;
  const auto add = [&](int x) {
    if (n > 0 && out[n - 1] == x)
      --n;
    else
      out[n++] = x;
  };
  int a0 = -1;
  int colour = 0;  // 0 white, 1 black
  // b1 = ref[bi]: the first reference change right of a0 of the colour
  // opposite to a0's, so the first index of a0's colour's parity whose
  // change lies right of a0 (changes to black stand at even indices). Every
  // earlier index of that parity lies at or left of a0.
  int bi = 0;
  bool ok = true;
  while (a0 < width && br.Pos < limitBits) {
    br.Ensure();
    int mode;
    const uint32_t top = br.Peek(7);
    if (top & 0x40) {
      // A run of V0 codes, taken at once: each puts a1 on b1, the next
      // reference change (ref[bi] lies right of a0, and the changes after
      // it lie right of each other), so the row takes the reference's
      // changes as they are, up to the one that ends the row. The run's
      // bits are all data: bits past the end read as 0.
      const uint64_t rest = ~br.Acc;
      const int ones = std::min({rest ? __builtin_clzll(rest) : 63, br.N, 63});
      const int changes = std::max(refCount - bi, 0);
      int taken;
      if (ones <= changes) {
        std::memcpy(out + n, ref + bi, static_cast<size_t>(ones) * sizeof(int32_t));
        n += ones;
        a0 = ref[bi + ones - 1];
        taken = ones;
      } else {
        // The code after the last change puts a1 on the width.
        std::memcpy(out + n, ref + bi, static_cast<size_t>(changes) * sizeof(int32_t));
        n += changes;
        a0 = width;
        taken = changes + 1;
      }
      br.Skip(taken);
      bi += taken;
      colour ^= taken & 1;
      continue;
    } else {
      const uint8_t e = kDec.Mode[top];
      if (e == 0) {
        ok = false;
        break;
      }
      mode = e & 15;
      br.Skip(e >> 4);
    }
    const int b1 = ref[bi];
    if (mode == kModePass) {
      // a0 moves to b2; the next change of the parity lies right of it.
      a0 = ref[bi + 1];
      bi += 2;
      continue;
    }
    if (mode == kModeHorizontal) {
      const int r1 = colour ? DecodeRun<true>(br) : DecodeRun<false>(br);
      const int r2 = colour ? DecodeRun<false>(br) : DecodeRun<true>(br);
      if (r1 < 0 || r2 < 0) {
        ok = false;
        break;
      }
      const int start = std::max(a0, 0);
      int e1 = start + r1;
      if (e1 > width) {
        e1 = width;
        ok = false;
      }
      if (e1 < width) add(e1);
      int e2 = e1 + r2;
      if (e2 > width) {
        e2 = width;
        ok = false;
      }
      if (e2 < width) add(e2);
      a0 = e2;
    } else {
      const int d = mode - kModeV0;
      int a1 = b1 + d;
      if (a1 < 0 || a1 < a0) {
        ok = false;
        break;
      }
      if (a1 > width) {
        a1 = width;
        ok = false;
      }
      if (a1 < width) add(a1);
      a0 = a1;
      colour ^= 1;
      // The other parity: the change before b1 when a1 lies left of it
      // (the one before that lies at or left of the old a0), else the
      // changes after b1.
      if (d < 0 && bi > 0 && ref[bi - 1] > a0)
        --bi;
      else
        ++bi;
    }
    if (a0 < width)
      while (ref[bi] <= a0) bi += 2;
  }
  if (a0 < width) {
    ok = false;
    if (n & 1) add(std::max(a0, 0));
  }
  cur.N = n;
  reader = br;
  return ok;
}

inline void ClearRange(uint8_t* row, int s, int e) {
  if (s >= e) return;
  const int sb = s >> 3;
  const int eb = (e - 1) >> 3;
  const uint8_t smask = static_cast<uint8_t>(0xFF >> (s & 7));
  const uint8_t emask = static_cast<uint8_t>(0xFF << (7 - ((e - 1) & 7)));
  if (sb == eb) {
    row[sb] &= static_cast<uint8_t>(~(smask & emask));
  } else {
    row[sb] &= static_cast<uint8_t>(~smask);
    if (eb - sb > 1) std::memset(row + sb + 1, 0, static_cast<size_t>(eb - sb - 1));
    row[eb] &= static_cast<uint8_t>(~emask);
  }
}

// Paints the row from its changes onto white.
void PaintChanges(uint8_t* row, int width, const int32_t* c, int n) {
  std::memset(row, 0xFF, static_cast<size_t>((width + 7) >> 3));
  for (int i = 0; i < n; i += 2) ClearRange(row, c[i], i + 1 < n ? c[i + 1] : width);
}

inline void Terminate(int32_t* c, int n, int width) {
  c[n] = c[n + 1] = c[n + 2] = c[n + 3] = width;
}

// One row of either kind. ref may be null for 1-D rows. Returns the bytes
// passed and updates the state.
int DecodeRow(TCCITTState& st, const uint8_t* input, int width, int fillOrder, bool eolFirst,
              bool byteAlign, bool twoD, bool tagBit, const int32_t* ref, int refCount,
              TChangeSink& cur, bool pdfRows = false) {
  cur.N = 0;
  const int64_t avail = st.CCITTByteLimit - st.CCITTBytesRead;
  TBitReader br(input, avail, st.CCITTBitPos & 7, fillOrder != 1);
  const int64_t limitBits = std::max<int64_t>(avail, 0) * 8;
  bool ok = true;
  bool gotEol = false;
  if (pdfRows) {
    // Rows of a PDF filter: an EOL may stand before any row, after fill
    // bits (twelve or more 0 bits can only be fill).
    br.Ensure();
    while (br.Pos + 12 <= limitBits && br.Peek(12) == 0) {
      br.Skip(1);
      br.Ensure();
    }
    if (br.Pos + 12 <= limitBits && br.Peek(12) == 1) {
      br.Skip(12);
      gotEol = true;
    }
  } else if (eolFirst && br.Pos < limitBits) {
    if (!ReadEol(br, limitBits) && twoD) {
      // A run code where the EOL belongs: passed over.
      const uint16_t e = PeekWhite(br);
      br.Skip(e >> 12);
    }
  }
  bool oneD = !twoD;
  if (twoD && tagBit && br.Pos < limitBits) {
    br.Ensure();
    oneD = br.Peek(1) != 0;
    br.Skip(1);
  }
  if (oneD)
    ok = DecodeRuns1D(br, limitBits, width, cur);
  else
    ok = DecodeRuns2D(br, limitBits, width, ref, refCount, cur);
  // Aligned rows begin on a byte boundary; with an EOL the fill bits stand
  // before the EOL instead (it ends on a byte boundary), and the search for
  // the next EOL passes them.
  if (byteAlign && !gotEol) br.Pos = (br.Pos + 7) & ~int64_t{7};
  if (!ok) st.CCITTStatus = kRowDataError;
  // Never report more than the data held.
  const int64_t passed = std::min<int64_t>(br.Pos >> 3, std::max<int64_t>(avail, 0));
  st.CCITTBitPos = passed == (br.Pos >> 3) ? static_cast<int>(br.Pos & 7) : 0;
  st.CCITTBytesRead += passed;
  Terminate(cur.C, cur.N, width);
  return static_cast<int>(passed);
}

// ---------------------------------------------------------------------------
// Bit writer: codes are appended most significant bit first.

struct TBitWriter {
  uint8_t* Out;
  size_t Bytes = 0;
  uint64_t Acc = 0;  // the low NBits bits are pending
  int NBits = 0;

  void Put(uint32_t value, int length) {
    Acc = (Acc << length) | value;
    NBits += length;
    if (NBits >= 32) {
      const uint32_t v = static_cast<uint32_t>(Acc >> (NBits - 32));
      Out[Bytes] = static_cast<uint8_t>(v >> 24);
      Out[Bytes + 1] = static_cast<uint8_t>(v >> 16);
      Out[Bytes + 2] = static_cast<uint8_t>(v >> 8);
      Out[Bytes + 3] = static_cast<uint8_t>(v);
      Bytes += 4;
      NBits -= 32;
    }
  }
  // Writes the whole bytes; the partial byte (if any) goes to Out[Bytes],
  // padded with 0. Returns its bit count.
  int Flush() {
    while (NBits >= 8) {
      Out[Bytes++] = static_cast<uint8_t>(Acc >> (NBits - 8));
      NBits -= 8;
    }
    if (NBits > 0)
      Out[Bytes] = static_cast<uint8_t>((Acc << (8 - NBits)) & 0xFF);
    else
      Out[Bytes] = 0;
    return NBits;
  }
  void PutCode(int colour, int index) {
    const TCode c = kEnc.Codes[colour][index];
    Put(c.Value, c.Length);
  }
  void PutRun(int colour, int run) {
    while (run >= 2624) {
      PutCode(colour, 103);
      run -= 2560;
    }
    if (run >= 64) {
      PutCode(colour, run / 64 + 63);
      run %= 64;
    }
    PutCode(colour, run);
  }
};

// Vertical codes by offset -3..3.
constexpr TCode kVertical[7] = {ParseCode("0000010"), ParseCode("000010"), ParseCode("010"),
                                ParseCode("1"),       ParseCode("011"),    ParseCode("000011"),
                                ParseCode("0000011")};

void EncodeG4Row(TBitWriter& bw, const int32_t* cur, const int32_t* ref, int width) {
  int a0 = -1;
  int colour = 0;
  int ai = 0;
  int bi = 0;
  for (;;) {
    while (cur[ai] <= a0) ++ai;
    const int a1 = cur[ai];
    while (bi > 0 && ref[bi - 1] > a0) --bi;
    while (ref[bi] <= a0) ++bi;
    if ((bi & 1) != colour) ++bi;
    const int b1 = ref[bi];
    const int b2 = ref[bi + 1];
    if (b2 < a1) {
      bw.Put(1, 4);  // pass 0001
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      const TCode c = kVertical[a1 - b1 + 3];
      bw.Put(c.Value, c.Length);
      a0 = a1;
      colour ^= 1;
    } else {
      const int a2 = cur[ai + 1];
      bw.Put(1, 3);  // horizontal 001
      bw.PutRun(colour, a1 - std::max(a0, 0));
      bw.PutRun(colour ^ 1, a2 - a1);
      a0 = a2;
    }
    if (a0 >= width) break;
  }
}

void EncodeMHRow(TBitWriter& bw, const int32_t* cur, int width) {
  int prev = 0;
  for (int i = 0;; ++i) {
    const int x = cur[i];
    bw.PutRun(i & 1, x - prev);
    prev = x;
    if (x >= width) break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {
// Bytes of the reference row that a row of Width pixels reads or that its
// caller copies (the row and one byte beyond it).
size_t RefRowBytes(int Width) {
  return static_cast<size_t>(std::clamp((Width + 7) / 8 + 1, 1, kCCITTRefRowBytes));
}

// The reference row grows white to the bytes a row of Width pixels needs;
// a state never touches more of it than its widest row.
void EnsureRefRow(TCCITTState& State, int Width) {
  const size_t bytes = RefRowBytes(Width);
  if (State.CCITTRefRow.size() < bytes) State.CCITTRefRow.resize(bytes, 0xFF);
}
}  // namespace

TCCITTState::TCCITTState() = default;

void TCCITTState::BeginStrip(int64_t ByteLimit, int Width) {
  CCITTBitPos = 0;
  CCITTBytesRead = 0;
  CCITTByteLimit = ByteLimit;
  CCITTStatus = 0;
  EnsureRefRow(*this, Width);
  std::memset(CCITTRefRow.data(), 0xFF, RefRowBytes(Width));
  RefChangesWidth = -1;
}

int CCITTRowChanges(const uint8_t* Row, int Width, int32_t* Changes) {
  int n = 0;
  uint64_t prev = 1;
  const int nbytes = (Width + 7) >> 3;
  for (int base = 0, i = 0; base < Width; base += 64, i += 8) {
    uint64_t w;
    if (nbytes - i >= 8) {
      std::memcpy(&w, Row + i, 8);
      w = __builtin_bswap64(w);
    } else {
      w = 0;
      for (int k = 0; i + k < nbytes; ++k) w |= static_cast<uint64_t>(Row[i + k]) << (56 - 8 * k);
    }
    uint64_t c = w ^ ((w >> 1) | (prev << 63));
    prev = w & 1;
    const int rem = Width - base;
    if (rem < 64) c &= ~0ull << (64 - rem);
    while (c) {
      const int lz = __builtin_clzll(c);
      Changes[n++] = base + lz;
      c &= ~(0x8000000000000000ull >> lz);
    }
  }
  if (Width > 0)
    Terminate(Changes, n, Width);
  else
    Terminate(Changes, n, 0);
  return n;
}

namespace {
// Scratch change lists of the row calls, sized for the width.
int32_t* Scratch(std::vector<int32_t>& v, int width) {
  const size_t need = static_cast<size_t>(width) + 8;
  if (v.size() < need) v.resize(need);
  return v.data();
}
}  // namespace

namespace {

// The row calls: with Row null the row is only decoded into its changes
// (Changes, Count); a damaged 2-D row is then painted into CCITTRefRow for
// the rows after it.
int DecodeOneRow(TCCITTState& State, uint8_t* Row, const uint8_t* Input, int Width, int FillOrder,
                 bool EolFirst, bool ByteAlign, bool TwoD, bool TagBit, const int32_t*& Changes,
                 int& Count) {
  Changes = nullptr;
  Count = 0;
  if (Width <= 0) return 0;
  if (!TwoD) {
    State.RefChangesWidth = -1;
    TChangeSink cur{Scratch(State.CurChanges, Width)};
    const int passed = DecodeRow(State, Input, Width, FillOrder, EolFirst, ByteAlign, false, false,
                                 nullptr, 0, cur);
    if (Row) PaintChanges(Row, Width, cur.C, cur.N);
    Changes = cur.C;
    Count = cur.N;
    return passed;
  }
  if (Width > kCCITTMaxWidth) {
    State.CCITTStatus = kRowDataError;
    return 0;
  }
  EnsureRefRow(State, Width);
  int32_t* ref = Scratch(State.RefChanges, Width);
  const int ref_count = State.RefChangesWidth != Width
                            ? CCITTRowChanges(State.CCITTRefRow.data(), Width, ref)
                            : State.RefChangesCount;
  TChangeSink cur{Scratch(State.CurChanges, Width)};
  const int passed = DecodeRow(State, Input, Width, FillOrder, EolFirst, ByteAlign, true, TagBit,
                               ref, ref_count, cur);
  if (Row) PaintChanges(Row, Width, cur.C, cur.N);
  // The changes of a clean row are the next row's reference, as in
  // CCITTDecodeStrip (a change at the width ends the last run and is no
  // change of its own); after a damaged row the reference is read back from
  // CCITTRefRow.
  State.RefChangesWidth = -1;
  if (State.CCITTStatus == 0) {
    int n = cur.N;
    while (n > 0 && cur.C[n - 1] >= Width) --n;
    Terminate(cur.C, n, Width);
    std::swap(State.RefChanges, State.CurChanges);
    State.RefChangesWidth = Width;
    State.RefChangesCount = n;
    Changes = State.RefChanges.data();
    Count = n;
  } else {
    if (!Row) PaintChanges(State.CCITTRefRow.data(), Width, cur.C, cur.N);
    Changes = cur.C;
    Count = cur.N;
  }
  return passed;
}

}  // namespace

int CCITTDecodeRow1D(TCCITTState& State, uint8_t* Row, const uint8_t* Input, int Width,
                     int FillOrder, bool EolFirst, bool ByteAlign, bool Write) {
  const int32_t* changes = nullptr;
  int count = 0;
  return DecodeOneRow(State, Write ? Row : nullptr, Input, Width, FillOrder, EolFirst, ByteAlign,
                      false, false, changes, count);
}

int CCITTDecodeRow2D(TCCITTState& State, uint8_t* Row, const uint8_t* Input, int Width,
                     int FillOrder, bool EolFirst, bool ByteAlign, bool TagBit) {
  const int32_t* changes = nullptr;
  int count = 0;
  return DecodeOneRow(State, Row, Input, Width, FillOrder, EolFirst, ByteAlign, true, TagBit,
                      changes, count);
}

int CCITTDecodeRowChanges(TCCITTState& State, const uint8_t* Input, int Width, int FillOrder,
                          bool EolFirst, bool ByteAlign, bool TwoD, bool TagBit,
                          const int32_t*& Changes, int& Count) {
  return DecodeOneRow(State, nullptr, Input, Width, FillOrder, EolFirst, ByteAlign, TwoD, TagBit,
                      Changes, Count);
}

namespace {

// Blank rows after a blank row in Group 4 rows without EOLs, tag bits or
// alignment: each is one V0 code, a single 1 bit. Passes up to Most of
// them at the state's position and returns how many it passed.
int PassBlankG4Rows(TCCITTState& State, const uint8_t* Data, int FillOrder, int Most) {
  int rows = 0;
  while (rows < Most && State.CCITTBytesRead < State.CCITTByteLimit) {
    uint8_t byte = Data[State.CCITTBytesRead];
    if (FillOrder != 1) byte = kDec.Reverse[byte];
    const int left = 8 - State.CCITTBitPos;
    // The bits from the position on, inverted, above a stop bit.
    const unsigned rest =
        (static_cast<unsigned>(static_cast<uint8_t>(~(byte << State.CCITTBitPos))) << 1) | 1u;
    const int ones = std::min(__builtin_clz(rest) - 23, left);
    const int taken = std::min(ones, Most - rows);
    rows += taken;
    if (taken < left) {
      State.CCITTBitPos += taken;
      break;
    }
    State.CCITTBitPos = 0;
    ++State.CCITTBytesRead;
  }
  return rows;
}

// The strip loop of CCITTDecodeStrip and CCITTCheckStrip: with Rows null the
// rows are decoded into their changing elements only and never painted.
int DecodeStripRows(TCCITTState& State, const uint8_t* Data, size_t Size,
                    const TCCITTStripFormat& Format, int Width, int RowCount, uint8_t* Rows,
                    size_t Stride) {
  State.CCITTBitPos = 0;
  State.CCITTBytesRead = 0;
  State.CCITTByteLimit = static_cast<int64_t>(Size);
  State.CCITTStatus = 0;
  bool eol = false, align = false, twoD = false, tag = false;
  switch (Format.Compression) {
    case 2:
      align = true;
      break;
    case 3:
      eol = true;
      break;
    case -3:
      eol = true;
      twoD = true;
      tag = true;
      break;
    case 4:
      twoD = true;
      break;
    default:
      return kRowDataError;
  }
  if (Format.PdfRows) {
    eol = false;
    align = Format.ByteAlign;
    tag = twoD && Format.TagBit;
  }
  int32_t* ref = Scratch(State.RefChanges, Width);
  int32_t* curBuf = Scratch(State.CurChanges, Width);
  Terminate(ref, 0, Width);  // white reference row
  int refCount = 0;
  const size_t rowBytes = static_cast<size_t>((Width + 7) >> 3);
  const bool plain_g4 = twoD && !eol && !align && !tag && !Format.PdfRows;
  const uint8_t* in = Data;
  for (int r = 0; r < RowCount; ++r) {
    if (State.CCITTStatus != 0) {
      if (!Rows) break;
      std::memset(Rows + static_cast<size_t>(r) * Stride, 0xFF, rowBytes);
      continue;
    }
    if (plain_g4 && refCount == 0) {
      const int blank = PassBlankG4Rows(State, Data, Format.FillOrder, RowCount - r);
      if (blank > 0) {
        if (Rows)
          for (int k = 0; k < blank; ++k)
            std::memset(Rows + static_cast<size_t>(r + k) * Stride, 0xFF, rowBytes);
        in = Data + State.CCITTBytesRead;
        r += blank - 1;
        continue;
      }
    }
    TChangeSink cur{curBuf};
    const int passed = DecodeRow(State, in, Width, Format.FillOrder, eol, align, twoD, tag, ref,
                                 refCount, cur, Format.PdfRows);
    in += passed;
    if (Rows) PaintChanges(Rows + static_cast<size_t>(r) * Stride, Width, cur.C, cur.N);
    std::swap(ref, curBuf);
    refCount = cur.N;
  }
  return State.CCITTStatus != 0 ? State.CCITTStatus : RowCount;
}

}  // namespace

int CCITTDecodeStrip(TCCITTState& State, const uint8_t* Data, size_t Size,
                     const TCCITTStripFormat& Format, int Width, int RowCount, uint8_t* Rows,
                     size_t Stride) {
  if (Width <= 0 || RowCount < 0 || Width > kCCITTMaxWidth || !Rows ||
      Stride < static_cast<size_t>((Width + 7) >> 3))
    return kRowDataError;
  return DecodeStripRows(State, Data, Size, Format, Width, RowCount, Rows, Stride);
}

namespace {

// The check of plain Group 4 rows (most significant bit first, no EOLs,
// tag bits or alignment) as DecodeRuns2D decodes them, with the same
// answer for every input: each row's changing elements are kept as the
// next row's reference, no row is painted, and the reader, the reference
// and the row stay in registers across the codes and the rows. The input
// reads as 0 past its end, and every code must begin inside it. The first
// row is checked against a white row, or with BlackReference against a
// black one.
class TG4RowChecker {
 public:
  TG4RowChecker(const uint8_t* Data, size_t Size, int Width, int64_t StartBit,
                bool BlackReference = false)
      : data_(Data),
        size_(static_cast<int64_t>(Size)),
        safe_(static_cast<int64_t>(Size) - 8),
        limit_(static_cast<int64_t>(Size) * 8),
        width_(Width),
        // A slot before each list (never a change: it cancels nothing), the
        // changes, their ends, and room for copies of eight at once.
        a_(static_cast<size_t>(Width) + 96, -2),
        b_(static_cast<size_t>(Width) + 96, -2) {
    ref_ = a_.data() + 1;
    cur_ = b_.data() + 1;
    if (BlackReference) {
      ref_[0] = 0;
      ref_count_ = 1;
    }
    Terminate(ref_, ref_count_, Width);
    off_ = StartBit >> 3;
    Refill();
    Skip(static_cast<int>(StartBit & 7));
  }

  // The bit where the next row begins.
  int64_t Bit() const { return off_ * 8 - n_; }
  // The bits of a row that repeats the last row checked when that is a row
  // of one colour (or no row was checked yet): 1 after a white row (one V0
  // code), 2 after a black row (V0 at 0 and at the row's end); 0 after a
  // row with both colours.
  int BlankRowBits() const { return ref_count_ == 0 ? 1 : ref_count_ == 1 && ref_[0] == 0 ? 2 : 0; }

  // Rows that repeat a row of one colour (BlankRowBits of 1 bits each), up
  // to Most of them; returns how many were passed.
  int BlankRows(int64_t Most) {
    const int bits = BlankRowBits();
    int rows = 0;
    while (rows < Most) {
      if (n_ < 32) Refill();
      const int ones = std::min(__builtin_clzll(~acc_ | 1), n_);
      const int taken = static_cast<int>(std::min<int64_t>(ones / bits, Most - rows));
      if (taken == 0) break;
      Skip(taken * bits);
      rows += taken;
    }
    return rows;
  }

  // One row; false when it is damaged.
  bool Row() {
    // The reader and the lists in locals, so that the stores of changes
    // cannot touch them.
    uint64_t acc = acc_;
    int n = n_;
    int64_t off = off_;
    const int32_t* const ref = ref_;
    int32_t* const out = cur_;
    const int width = width_;
    const int ref_count = ref_count_;
    const int64_t safe = safe_, limit = limit_;
    int count = 0;
    // a0, or 0 before the first code (a change left of the row cannot be):
    // every change of the row lies at or right of it.
    int lo = 0;
    // b1 = ref[bi], as in DecodeRuns2D. Its parity is a0's colour: each
    // vertical code moves it by one, pass and horizontal codes by two.
    int bi = 0;
    const auto refill = [&] { Fill(acc, n, off); };
    const auto skip = [&](int bits) {
      acc <<= bits;
      n -= bits;
    };
    const auto add = [&](int x) {
      const bool cancel = out[count - 1] == x;
      out[count] = x;
      count += cancel ? -1 : 1;
    };
    // A run of the colour: make-up codes, then the terminating code; -1 for
    // an unknown code or an EOL. At least 13 bits are in the reader.
    const auto run = [&]<bool Black>() {
      int total = 0;
      for (;;) {
        const uint16_t e =
            Black ? kDec.Black[acc >> (64 - kBlackBits)] : kDec.White[acc >> (64 - kWhiteBits)];
        const int len = e >> 12;
        const int r = e & 0xFFF;
        if (len == 0 || r == kEolRun) return -1;
        skip(len);
        total = std::min(total + r, kRunCap);
        if (r < 64) return total;
        if (n < 32) refill();
      }
    };
    bool ok = false;
    if (n < 32) refill();
    if (acc >> 63) {
      // The row begins with V0 codes (1 bits, all inside the data). When
      // there is one for each of the reference's changes and one to end the
      // row, the row is its reference, which stays.
      int same = 0;
      while (same <= ref_count) {
        if (n < 32) refill();
        const int ones = std::min(std::min(__builtin_clzll(~acc | 1), n), ref_count + 1 - same);
        if (ones == 0) break;
        skip(ones);
        same += ones;
      }
      if (same > ref_count) {
        acc_ = acc;
        n_ = n;
        off_ = off;
        return true;
      }
      std::memcpy(out, ref, static_cast<size_t>(same) * sizeof(int32_t));
      count = same;
      lo = ref[same - 1];
      bi = same;
    }
    for (;;) {
      if (n < 32) refill();
      // Every code begins inside the data.
      if (off > safe && off * 8 - n >= limit) break;
      if (acc >> 63) {
        // A run of V0 codes: the reference's changes as they are (each
        // lies right of the one before), up to the one that ends the row.
        const int ones = std::min(__builtin_clzll(~acc | 1), n);
        const int changes = std::max(ref_count - bi, 0);
        const int taken = std::min(ones, changes);
        // Eight at a time: the lists have room beyond their ends.
        std::memcpy(out + count, ref + bi, 8 * sizeof(int32_t));
        for (int k = 8; k < taken; k += 8)
          std::memcpy(out + count + k, ref + bi + k, 8 * sizeof(int32_t));
        count += taken;
        if (ones > changes) {
          skip(taken + 1);
          ok = true;
          break;
        }
        skip(ones);
        lo = ref[bi + ones - 1];
        bi += ones;
        continue;
      }
      const uint8_t e = kDec.Mode[acc >> 57];
      const int mode = e & 15;
      if (mode > kModeHorizontal) {
        // Vertical: a1 = b1 + d, at or right of a0 and left of the row's
        // end, or the row's end itself (one test for both).
        skip(e >> 4);
        const int a1 = ref[bi] + (mode - kModeV0);
        if (__builtin_expect(static_cast<unsigned>(a1 - lo) >= static_cast<unsigned>(width - lo),
                             0)) {
          ok = a1 == width;
          break;
        }
        add(a1);
        lo = a1;
        // The other parity: the change before b1 when a1 lies left of it
        // (only for d < 0: b1 lies right of it otherwise; the slot before
        // the first change is -2), else the ones after b1, of which only
        // those of d > 0 can lie at or left of a1.
        ++bi;
        if (__builtin_expect(ref[bi - 2] > a1, 0)) {
          bi -= 2;
          continue;
        }
        while (__builtin_expect(ref[bi] <= a1, 0)) bi += 2;
        continue;
      }
      if (e == 0) break;
      skip(e >> 4);
      if (mode == kModePass) {
        // a0 moves to b2; the next change of the parity lies right of it.
        lo = ref[bi + 1];
        bi += 2;
        if (lo >= width) {
          ok = true;
          break;
        }
        continue;
      }
      const int r1 = (bi & 1) ? run.operator()<true>() : run.operator()<false>();
      if (r1 < 0) break;
      if (n < 32) refill();
      const int r2 = (bi & 1) ? run.operator()<false>() : run.operator()<true>();
      if (r2 < 0) break;
      const int e1 = lo + r1;
      const int e2 = e1 + r2;
      if (e2 > width) break;
      if (e1 < width) add(e1);
      if (e2 >= width) {
        ok = true;
        break;
      }
      add(e2);
      lo = e2;
      while (ref[bi] <= lo) bi += 2;
    }
    acc_ = acc;
    n_ = n;
    off_ = off;
    if (!ok) return false;
    Terminate(out, count, width);
    std::swap(ref_, cur_);
    ref_count_ = count;
    return true;
  }

 private:
  // At least 56 bits into Acc: eight bytes at once inside the data, byte by
  // byte (0 past the end) near its end.
  void Fill(uint64_t& Acc, int& N, int64_t& Off) const {
    if (Off <= safe_) {
      uint64_t w;
      std::memcpy(&w, data_ + Off, 8);
      Acc |= __builtin_bswap64(w) >> N;
      Off += (63 - N) >> 3;
      N |= 56;
      return;
    }
    while (N <= 56) {
      const uint64_t b = Off < size_ ? data_[Off] : 0;
      ++Off;
      Acc |= b << (56 - N);
      N += 8;
    }
  }
  void Refill() { Fill(acc_, n_, off_); }
  void Skip(int bits) {
    acc_ <<= bits;
    n_ -= bits;
  }

  const uint8_t* data_;
  int64_t size_;
  int64_t safe_;  // up to it eight bytes can be read at once (none below 0)
  int64_t limit_;
  int width_;
  std::vector<int32_t> a_, b_;
  int32_t* ref_;
  int32_t* cur_;
  int ref_count_ = 0;
  uint64_t acc_ = 0;  // next bits, left-aligned; below n_ 0 or the true next bits
  int n_ = 0;
  int64_t off_ = 0;  // the next byte to read
};

// A check of a Group 4 strip in pieces. The calling thread checks the
// strip from its first bit to the end, as the check in one piece does;
// helper threads check it at the same time from places further on where a
// row likely begins against a row of one colour (white, or black where the
// paper is coded black). The rows after a row that begins against such a
// row depend on nothing but the bit it begins at and that colour: once the
// caller begins a row against a row of one colour at a bit where a
// finished helper began one against the same colour too, the helper's rows
// from there on are the caller's, and the
// caller takes them (and those of any piece that the helper met in the same
// way) in place of checking them again. A helper that began where no row
// begins checks rows of its own, which meet the true ones at such a bit
// later or never, and costs only its time. So the caller never waits for a
// helper, and where none came or none met it, its answer is that of the
// check in one piece. The job holds its own copy of the data and is
// shared, since a helper may still be leaving a piece when the caller has
// its answer.

// Rows begun against a row of one colour at Bit, Bit + Step, ..., Bit +
// Step * Blank (a row that repeats a white row is one bit, Step 1; one that
// repeats a black row two, Step 2), the first of them after Rows rows of
// its segment.
struct TG4BlankStart {
  int64_t Bit = 0;
  int64_t Blank = 0;
  int64_t Rows = 0;
  size_t Segment = 0;
  int Step = 1;
};

// The rows a piece checked from one place it began at: its clean rows,
// Capped when they reached the rows asked for (the piece does not know how
// many rows lie before it). A helper that meets damage begins again at the
// next place a row likely begins at; damage it met in rows the caller's
// meet is the caller's.
struct TG4Segment {
  int64_t Rows = 0;
  bool Capped = false;
};

struct TG4Piece {
  int64_t StartBit = 0;
  int StartStep = 1;               // its first row against a white (1) or a black (2) row
  std::atomic<bool> Taken{false};  // a helper took it
  std::atomic<bool> Done{false};   // the fields below hold
  std::vector<TG4BlankStart> Starts;
  std::vector<TG4Segment> Segments;
  // The later piece its last segment met (0: none), after AtRows rows of
  // the segment and NextRows rows of segment NextSegment of the later
  // piece.
  size_t Next = 0;
  int64_t AtRows = 0, NextRows = 0;
  size_t NextSegment = 0;
};

struct TG4Job {
  std::vector<uint8_t> Data;
  int Width = 0;
  int RowCount = 0;
  int PaperStep = 1;  // G4PaperStep of the strip
  size_t PieceCount = 0;
  std::unique_ptr<TG4Piece[]> Pieces;
  std::atomic<bool> Over{false};  // the answer is known: no piece is needed any more
};

// Whether the rows of Start (Blank, Step and Bit) meet those of the
// finished piece Later: At is then the first bit both begin a row at
// against a row of the same colour, LaterRows the rows of Later's segment
// Segment before it.
bool MeetsPiece(const TG4Piece& Later, const TG4BlankStart& Start, int64_t& At, int64_t& LaterRows,
                size_t& Segment) {
  const std::vector<TG4BlankStart>& starts = Later.Starts;
  auto it = std::upper_bound(starts.begin(), starts.end(), Start.Bit + Start.Step * Start.Blank,
                             [](int64_t bit, const TG4BlankStart& s) { return bit < s.Bit; });
  if (it == starts.begin()) return false;
  --it;
  if (it->Step != Start.Step || it->Bit + it->Step * it->Blank < Start.Bit ||
      (it->Bit - Start.Bit) % Start.Step != 0)
    return false;
  At = std::max(Start.Bit, it->Bit);
  LaterRows = it->Rows + (At - it->Bit) / it->Step;
  Segment = it->Segment;
  return true;
}

// A bit near Target where a row likely begins against a row of one colour,
// inside the run of blank rows nearest to it (looked for at most Window
// bits away; with UpOnly only at or after Target). Step 1 looks where the
// paper is coded white: the blank row after a row with ink is coded as pass
// codes (0001) and a last V0 code (1), each blank row after a blank row as
// one V0 code, and the row after them begins with a horizontal code (001).
// So after the 1 of the last pass code and the V0 code that ends its row,
// every bit up to the horizontal code begins a row against a white row.
// Step 2 looks where the paper is coded black: there a blank row is coded
// as V0 at 0, the pass codes and a last V0, each blank row after it as two
// V0 codes and the row after them begins with V0 at 0 and a horizontal
// code, so every other bit of the ones after the pass codes begins a row
// against a black row. -1 when there is none.
int64_t G4HandOverBit(const uint8_t* Data, size_t Size, int64_t Target, int64_t Window, bool UpOnly,
                      int Step) {
  const int64_t bits = static_cast<int64_t>(Size) * 8;
  const auto bit = [&](int64_t i) {
    return i >= 0 && i < bits && (Data[i >> 3] >> (7 - (i & 7))) & 1;
  };
  if (Size < 2 || Target < 0 || Target >= bits) return -1;
  // The row start after the pass codes whose last 1 stands at S, or -1.
  // Four of them at least: fewer stand often inside rows with ink.
  const auto after_pass = [&](int64_t s) -> int64_t {
    if (s < 16) return -1;
    for (int64_t one = s; one > s - 16; one -= 4)
      if (!bit(one) || bit(one - 1) || bit(one - 2) || bit(one - 3)) return -1;
    int64_t end = s + 1;
    while (end < bits && bit(end)) ++end;
    if (bit(end + 1) || !bit(end + 2)) return -1;
    const int64_t ones = end - s - 1;
    // The V0 code that ends the blank row and at least one blank row more;
    // with black paper also the first V0 of the row after them.
    if (Step == 1) return ones < 2 ? -1 : s + 2 + (ones - 1) / 2;
    if (ones < 4 || ones % 2 != 0) return -1;
    return s + 2 + (ones - 2) / 4 * 2;
  };
  for (int64_t d = 0; d <= Window; ++d) {
    if (const int64_t start = after_pass(UpOnly ? Target + d : Target - d); start >= 0)
      return start;
    if (UpOnly) continue;
    if (const int64_t start = after_pass(Target + d + 1); start >= 0) return start;
  }
  return -1;
}

// How the strip codes its paper, as the Step of G4HandOverBit: 2 (black)
// when its first row begins with a horizontal code of a white run of 0
// (001 00110101), as a row that begins with black paper does, else 1.
int G4PaperStep(const uint8_t* Data, size_t Size) {
  return Size >= 2 && (Data[0] << 8 | Data[1]) >> 5 == 0x135 ? 2 : 1;
}

// How far a helper looks for the next place to begin at (bits): a few lines
// of text.
constexpr int64_t kG4HandOverWindow = 2048 * 8;

// Checks the rows of piece Index of the job from its StartBit, up to the
// rows asked for, until it meets a finished later piece; a helper's piece
// begins again after damage. False when it was left because the job is
// over (a helper's piece only).
bool CheckG4Piece(const uint8_t* Data, size_t Size, const TG4Job& Job, size_t Index,
                  TG4Piece& Piece) {
  const int64_t most = Job.RowCount;
  int begin_step = Piece.StartStep;
  for (int64_t begin = Piece.StartBit; begin >= 0;) {
    const size_t segment = Piece.Segments.size();
    TG4RowChecker rows(Data, Size, Job.Width, begin, begin_step == 2);
    int64_t done = 0;
    bool damaged = false;
    for (int64_t step = 0; done < most; ++step) {
      if (Index > 0 && (step & 63) == 0 && Job.Over.load(std::memory_order_relaxed)) return false;
      if (const int bits = rows.BlankRowBits(); bits != 0) {
        const int64_t at = rows.Bit();
        const int64_t blank = rows.BlankRows(most - done);
        const TG4BlankStart start{at, blank, done, segment, bits};
        Piece.Starts.push_back(start);
        for (size_t later = Index + 1; later < Job.PieceCount; ++later) {
          const TG4Piece& other = Job.Pieces[later];
          int64_t met_at = 0, later_rows = 0;
          size_t later_segment = 0;
          if (other.Done.load(std::memory_order_acquire) &&
              MeetsPiece(other, start, met_at, later_rows, later_segment)) {
            Piece.Next = later;
            Piece.AtRows = done + (met_at - at) / bits;
            Piece.NextRows = later_rows;
            Piece.NextSegment = later_segment;
            Piece.Segments.push_back({Piece.AtRows, false});
            return true;
          }
        }
        done += blank;
        if (done >= most) break;
      }
      if (!rows.Row()) {
        damaged = true;
        break;
      }
      ++done;
    }
    Piece.Segments.push_back({done, done >= most});
    if (Index == 0 || !damaged) return true;
    begin_step = Job.PaperStep;
    begin = G4HandOverBit(Data, Size, rows.Bit() + 1, kG4HandOverWindow, true, begin_step);
  }
  return true;
}

// The helper threads, started on first use and kept for the process. Each
// takes a job offered to it and checks the last piece of it that no helper
// took, then the last one left, and so on: the pieces are done from the
// strip's end towards the caller, and each meets the one after it.
class TG4Helpers {
 public:
  static TG4Helpers& Instance() {
    static TG4Helpers helpers;
    return helpers;
  }
  void Offer(const std::shared_ptr<TG4Job>& Job, int Helpers) {
    {
      std::lock_guard lock(mutex_);
      while (static_cast<int>(threads_.size()) < Helpers)
        threads_.emplace_back([this] { Serve(); });
      for (int k = 0; k < Helpers; ++k) offered_.push_back(Job);
    }
    if (Helpers == 1)
      wake_.notify_one();
    else
      wake_.notify_all();
  }
  ~TG4Helpers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      offered_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void Serve() {
    for (;;) {
      std::shared_ptr<TG4Job> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !offered_.empty(); });
        if (stop_) return;
        job = std::move(offered_.front());
        offered_.pop_front();
      }
      for (size_t i = job->PieceCount; i-- > 1 && !job->Over.load(std::memory_order_relaxed);) {
        TG4Piece& piece = job->Pieces[i];
        if (piece.Taken.exchange(true)) continue;
        if (!CheckG4Piece(job->Data.data(), job->Data.size(), *job, i, piece)) break;
        piece.Done.store(true, std::memory_order_release);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<TG4Job>> offered_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

// The check of a Group 4 strip (most significant bit first) in up to
// Pieces pieces by up to Threads threads; the result is that of the check
// in one piece.
int CheckG4StripInPieces(const uint8_t* Data, size_t Size, int Width, int RowCount, int Threads,
                         int Pieces) {
  std::vector<int64_t> starts{0};
  const int paper = G4PaperStep(Data, Size);
  // A few lines of text away at most: a page without blank rows pays
  // little for the search.
  const int64_t window =
      std::min(static_cast<int64_t>(Size / static_cast<size_t>(Pieces * 4)) * 8, kG4HandOverWindow);
  for (int k = 1; k < Pieces; ++k) {
    const int64_t bit =
        G4HandOverBit(Data, Size, static_cast<int64_t>(Size * static_cast<size_t>(k) / Pieces) * 8,
                      window, false, paper);
    if (bit > starts.back()) starts.push_back(bit);
  }
  auto job = std::make_shared<TG4Job>();
  job->Width = Width;
  job->RowCount = RowCount;
  job->PaperStep = paper;
  job->PieceCount = starts.size();
  job->Pieces = std::make_unique<TG4Piece[]>(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    job->Pieces[i].StartBit = starts[i];
    // The strip's first row is coded against a white row.
    job->Pieces[i].StartStep = i == 0 ? 1 : paper;
  }
  if (starts.size() > 1) {
    job->Data.assign(Data, Data + Size);
    TG4Helpers::Instance().Offer(job, std::min(static_cast<int>(starts.size()), Threads) - 1);
  }
  TG4Piece& first = job->Pieces[0];
  CheckG4Piece(Data, Size, *job, 0, first);
  job->Over.store(true, std::memory_order_relaxed);
  // The rows of the pieces met one after the other, up to a segment that
  // met none.
  int64_t rows = first.Segments.back().Rows;
  bool capped = first.Segments.back().Capped;
  for (const TG4Piece* piece = &first; piece->Next != 0;) {
    const TG4Piece& next = job->Pieces[piece->Next];
    const size_t segment = piece->NextSegment;
    const bool last = segment + 1 == next.Segments.size();
    rows += (last && next.Next != 0 ? next.AtRows : next.Segments[segment].Rows) - piece->NextRows;
    capped = next.Segments[segment].Capped;
    if (!last) break;
    piece = &next;
  }
  if (rows >= RowCount) return RowCount;
  if (!capped) return kRowDataError;
  // A piece that stopped at the rows asked for, counted from where it began
  // and not from where it was met: the rest is checked here.
  return CheckG4StripInPieces(Data, Size, Width, RowCount, 1, 1);
}

}  // namespace

int CCITTCheckStrip(TCCITTState& State, const uint8_t* Data, size_t Size,
                    const TCCITTStripFormat& Format, int Width, int RowCount, int Threads) {
  if (Width <= 0 || RowCount < 0 || Width > kCCITTMaxWidth) return kRowDataError;
  if (Format.Compression == kCompG4 && Format.FillOrder == 1 && !Format.PdfRows) {
    // A piece pays for the hand-over (the copy of the data, the search for
    // where it begins, the helper's wake-up) from about 32 kB on: a lighter
    // page is checked in a few tenths of a millisecond, in which a helper
    // on a busy machine seldom gets a processor. A strip of many pieces
    // has up to four for each thread: the caller, done with its share,
    // meets one a helper finished, even where a helper began late.
    constexpr size_t kPieceBytes = 32 << 10;
    const int64_t most = std::max<int64_t>(static_cast<int64_t>(Size / kPieceBytes), 1);
    Threads = static_cast<int>(std::clamp<int64_t>(Threads, 1, most));
    const int pieces = Threads == 1 ? 1 : static_cast<int>(std::min<int64_t>(4 * Threads, most));
    const int result = CheckG4StripInPieces(Data, Size, Width, RowCount, Threads, pieces);
    State.CCITTStatus = result == RowCount ? 0 : kRowDataError;
    return result;
  }
  return DecodeStripRows(State, Data, Size, Format, Width, RowCount, nullptr, 0);
}

size_t CCITTMaxRowBytes(int Width) {
  return static_cast<size_t>(std::max(Width, 0)) + 32;
}

int CCITTEncodeRowMH(const uint8_t* Row, uint8_t* Output, int Width) {
  Output[0] = 0;
  if (Width <= 0) return 0;
  std::vector<int32_t> cur(static_cast<size_t>(Width) + 8);
  CCITTRowChanges(Row, Width, cur.data());
  TBitWriter bw{Output};
  EncodeMHRow(bw, cur.data(), Width);
  const int rest = bw.Flush();
  return static_cast<int>(bw.Bytes) + (rest ? 1 : 0);
}

int CCITTEncodeRowG4(const uint8_t* Row, const uint8_t* RefRow, uint8_t* Output, int& BitPos,
                     int Width) {
  TBitWriter bw{Output};
  BitPos &= 7;
  bw.Acc = static_cast<uint64_t>(Output[0] >> (8 - BitPos)) & ((1u << BitPos) - 1);
  bw.NBits = BitPos;
  if (Width > 0) {
    std::vector<int32_t> cur(static_cast<size_t>(Width) + 8);
    std::vector<int32_t> ref(static_cast<size_t>(Width) + 8);
    CCITTRowChanges(Row, Width, cur.data());
    CCITTRowChanges(RefRow, Width, ref.data());
    EncodeG4Row(bw, cur.data(), ref.data(), Width);
  }
  BitPos = bw.Flush();
  return static_cast<int>(bw.Bytes);
}

TCCITTG4RowEncoder::TCCITTG4RowEncoder(int Width)
    : width_(std::max(Width, 0)),
      cur_(static_cast<size_t>(width_) + 8),
      ref_(static_cast<size_t>(width_) + 8) {
  Restart();
}

void TCCITTG4RowEncoder::Restart() {
  // A white row has no changes: its list is the terminator alone.
  const std::vector<uint8_t> white((static_cast<size_t>(width_) + 7) / 8 + 1, 0xFF);
  CCITTRowChanges(white.data(), width_, ref_.data());
}

int TCCITTG4RowEncoder::EncodeRow(const uint8_t* Row, uint8_t* Output, int& BitPos) {
  TBitWriter bw{Output};
  BitPos &= 7;
  bw.Acc = static_cast<uint64_t>(Output[0] >> (8 - BitPos)) & ((1u << BitPos) - 1);
  bw.NBits = BitPos;
  if (width_ > 0) {
    CCITTRowChanges(Row, width_, cur_.data());
    EncodeG4Row(bw, cur_.data(), ref_.data(), width_);
    std::swap(cur_, ref_);
  }
  BitPos = bw.Flush();
  return static_cast<int>(bw.Bytes);
}

int CCITTWriteEOFB(uint8_t* Output, int BitPos) {
  BitPos &= 7;
  TBitWriter bw{Output};
  bw.Acc = static_cast<uint64_t>(Output[0] >> (8 - BitPos)) & ((1u << BitPos) - 1);
  bw.NBits = BitPos;
  bw.Put(1, 12);
  bw.Put(1, 12);
  const int rest = bw.Flush();
  return static_cast<int>(bw.Bytes) + (rest ? 1 : 0);
}

namespace {
template <bool MH>
void EncodeStrip(const uint8_t* Rows, size_t Stride, int Width, int RowCount,
                 std::vector<uint8_t>& Out) {
  if (Width <= 0 || RowCount <= 0) {
    if (!MH) {
      const size_t at = Out.size();
      Out.resize(at + 4);
      Out[at] = 0;
      Out.resize(at + CCITTWriteEOFB(Out.data() + at, 0));
    }
    return;
  }
  std::vector<int32_t> a(static_cast<size_t>(Width) + 8), b(static_cast<size_t>(Width) + 8);
  int32_t* ref = a.data();
  int32_t* cur = b.data();
  Terminate(ref, 0, Width);
  const size_t maxRow = CCITTMaxRowBytes(Width) + 8;
  size_t pos = Out.size();
  Out.resize(pos + maxRow * 2);
  TBitWriter bw{Out.data(), pos};
  for (int r = 0; r < RowCount; ++r) {
    if (Out.size() - bw.Bytes < maxRow) {
      Out.resize(std::max(Out.size() * 2, bw.Bytes + maxRow * 2));
      bw.Out = Out.data();
    }
    CCITTRowChanges(Rows + static_cast<size_t>(r) * Stride, Width, cur);
    if (MH) {
      EncodeMHRow(bw, cur, Width);
      if (bw.NBits & 7) bw.Put(0, 8 - (bw.NBits & 7));
    } else {
      EncodeG4Row(bw, cur, ref, Width);
      std::swap(ref, cur);
    }
  }
  if (!MH) {
    bw.Put(1, 12);
    bw.Put(1, 12);
  }
  const int rest = bw.Flush();
  Out.resize(bw.Bytes + (rest ? 1 : 0));
}
}  // namespace

void CCITTEncodeStripG4(const uint8_t* Rows, size_t Stride, int Width, int RowCount,
                        std::vector<uint8_t>& Out) {
  EncodeStrip<false>(Rows, Stride, Width, RowCount, Out);
}

void CCITTEncodeStripMH(const uint8_t* Rows, size_t Stride, int Width, int RowCount,
                        std::vector<uint8_t>& Out) {
  EncodeStrip<true>(Rows, Stride, Width, RowCount, Out);
}

// ---------------------------------------------------------------------------

void ClearBitRun(uint8_t* Row, int Start, int Count) {
  if (Count < 1 || Start < 0) return;
  const int e = Start + Count;
  const int sb = Start >> 3;
  const int eb = e >> 3;
  const uint8_t keep = (Start & 7) ? static_cast<uint8_t>(0xFF << (8 - (Start & 7))) : 0;
  const uint8_t tail = static_cast<uint8_t>(0xFF >> (e & 7));
  if (sb == eb) {
    Row[sb] = static_cast<uint8_t>((Row[sb] & keep) | tail);
  } else {
    Row[sb] &= keep;
    if (eb - sb > 1) std::memset(Row + sb + 1, 0, static_cast<size_t>(eb - sb - 1));
    Row[eb] = tail;
  }
}

namespace {
// First pixel at or after pos whose bit is not `bit`, at most end.
int NextOther(const uint8_t* row, int pos, int end, bool bit) {
  if (pos < 0) return end < 0 ? end : 0;
  if (pos >= end) return end;
  const uint8_t flip = bit ? 0xFF : 0x00;  // turns the searched-for bits into 1s
  const int lastByte = (end - 1) >> 3;
  int i = pos >> 3;
  uint8_t b = static_cast<uint8_t>((row[i] ^ flip) & (0xFF >> (pos & 7)));
  // b now has 1 where the pixel differs from `bit`.
  while (b == 0) {
    if (++i > lastByte) return end;
    while (i + 8 <= lastByte + 1) {
      uint64_t w;
      std::memcpy(&w, row + i, 8);
      if (w != (bit ? ~0ull : 0ull)) break;
      i += 8;
    }
    if (i > lastByte) return end;
    b = static_cast<uint8_t>(row[i] ^ flip);
  }
  const int r = i * 8 + (__builtin_clz(b) - 24);
  return std::min(r, end);
}
}  // namespace

int NextZeroBit(const uint8_t* Row, int Position, int End) {
  return NextOther(Row, Position, End, true);
}
int NextOneBit(const uint8_t* Row, int Position, int End) {
  return NextOther(Row, Position, End, false);
}
int NextChangingPixel(const uint8_t* Row, int Position, int End, uint8_t Colour) {
  return Colour == 255 ? NextZeroBit(Row, Position, End) : NextOneBit(Row, Position, End);
}
