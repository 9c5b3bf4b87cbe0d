// TRowCoderInput: the shared reading of a fuzz input by the entries of the
// row decoders (bit runs, PackBits, run-length). The first byte picks the
// decoder, the second the row size (1 + 8 * n bytes), the rest is the code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace row_coder_fuzz {

struct TRowCoderInput {
  uint8_t Pick = 0;    // which decoder, as each entry reads it
  int32_t Bytes = 0;   // the row size
  int32_t Length = 0;  // bytes of code
  // Exact-size buffers, so that any access past them is seen by the sanitizer.
  std::vector<uint8_t> Row;
  std::vector<uint8_t> Code;
};

// False for inputs too short to pick a decoder and a size.
inline bool ReadRowCoderInput(const uint8_t* data, size_t size, TRowCoderInput& input) {
  if (size < 2) return false;
  input.Pick = data[0];
  input.Bytes = 1 + data[1] * 8;
  input.Length = static_cast<int32_t>(size - 2);
  input.Row.assign(static_cast<size_t>(input.Bytes), 0);
  input.Code.assign(data + 2, data + size);
  return true;
}

}  // namespace row_coder_fuzz
