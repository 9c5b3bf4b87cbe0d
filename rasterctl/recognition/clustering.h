// The small numeric tools of the own text recognition (_Cluster): the
// two-group split of a list of reals (TCluster, which tells the gaps between
// letters from the gaps between words), the profile lists (TCuts) that are
// smoothed, quantised and resampled into the 32 values of a feature record,
// and the character bitmap (TCharBitmap, one byte per pixel, 1 black) with
// its thinning pass and its rotation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rasterctl/core/geometry.h"

class TCluster {
 public:
  std::vector<float> Values;
  float LowerMean = 0;
  float UpperMean = 0;

  void Add(float Value) { Values.push_back(Value); }
  void Sort();
  // The split of the (sorted) values into a lower and an upper group with
  // the smallest summed absolute deviation from the group means.
  void Split();
  // Whether x lies at least as near the lower mean as the upper one.
  bool IsLower(double x) const;
};

// One profile list: a value and a work copy per entry (pixel positions
// before the quantisation, so wider than a byte).
class TCuts {
 public:
  struct TOneCut {
    int32_t Value = 0;
    int32_t Work = 0;
  };
  std::vector<TOneCut> Cuts;

  void Add(int32_t Value) { Cuts.push_back({Value, Value}); }
  int32_t Count() const { return static_cast<int32_t>(Cuts.size()); }
  // For crossing counts: with Clamp every value becomes at most 2;
  // otherwise the ends become 1 and the inner local extremes are evened
  // out, then every inner value is the mean of three.
  void Smooth(bool Clamp);
  // Every value v becomes min(7, round(8 / Size * (v - smallest))).
  void Quantise(int32_t Size);
  // The entries into 32 bins (running means); below 32 entries an empty
  // bin repeats the one before it.
  void Resample(std::array<uint8_t, 32>& Target) const;
};

// A character bitmap, one byte per pixel: 1 black, 0 white.
struct TCharBitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;

  TCharBitmap() = default;
  TCharBitmap(int32_t W, int32_t H)
      : Width(W), Height(H), Pixels(static_cast<size_t>(W) * static_cast<size_t>(H), 0) {}
  bool Black(int32_t X, int32_t Y) const {
    return X >= 0 && Y >= 0 && X < Width && Y < Height &&
           Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)] !=
               0;
  }
  void Set(int32_t X, int32_t Y, uint8_t V) {
    if (X >= 0 && Y >= 0 && X < Width && Y < Height)
      Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)] = V;
  }
};

// One thinning pass: removable boundary pixels become white; the
// percentage of boundary pixels among the black ones.
int32_t ThinPass(TCharBitmap& Bitmap);
// Rotates the black pixels about the bitmap's centre by Angle (radians,
// y downwards) in place; Box receives their new bounding box
// ((65535, 65535, -1, -1) when none). 1.
int32_t RotateBitmap(TCharBitmap& Bitmap, double Angle, TRect& Box);
