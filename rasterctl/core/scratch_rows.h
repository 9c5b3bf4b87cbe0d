// TScratchRows: the three shared scratch rows through which the row coders
// and the file reader pass intermediate rows. The engine context holds one
// set (TRasterEngine::Scratch); code that only needs the rows takes them as
// a parameter, not the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Size of each scratch row: the widest row the engine accepts, 128000 pixels
// of 4 bytes.
constexpr size_t kScratchRowBytes = 512000;

class TScratchRows {
 public:
  TScratchRows();
  TScratchRows(const TScratchRows&) = delete;
  TScratchRows& operator=(const TScratchRows&) = delete;

  uint8_t* Row1() { return rows_[0].get(); }
  uint8_t* Row2() { return rows_[1].get(); }
  uint8_t* Row3() { return rows_[2].get(); }

 private:
  struct TFreeDeleter {
    void operator()(uint8_t* p) const;
  };
  // Zeroed by calloc: the pages of a large block are mapped on first touch,
  // so rows that a page never reaches cost no memory.
  std::unique_ptr<uint8_t, TFreeDeleter> rows_[3];
};
