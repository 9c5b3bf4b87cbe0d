#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/win/global_memory.h"
#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/codecs/jbig2_binding.h"
#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/codecs/packbits.h"
#include "rasterctl/formats/colour_tables.h"
#include "rasterctl/pdf/pdf_document.h"
#include "rasterctl/pdf/pdf_filters.h"
#include "rasterctl/pdf/pdf_images.h"
#include "rasterctl/pixels/row_conversions.h"

namespace {

// Some writers put the JPEG tables of a TIFF in front of the image with
// their own start marker left in (or an end marker between): markers that
// libjpeg refuses but that carry nothing. They are dropped before the
// first scan; the rest is left as it is.
void DropStrayJpegMarkers(std::vector<uint8_t>& d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return;
  std::vector<uint8_t> out(d.begin(), d.begin() + 2);
  size_t i = 2;
  while (i + 1 < d.size()) {
    if (d[i] != 0xFF) return;  // not a marker: leave the data alone
    const uint8_t m = d[i + 1];
    if (m == 0xFF) {
      ++i;  // fill byte
      continue;
    }
    if (m == 0xD8 || m == 0xD9) {
      i += 2;
      continue;
    }
    if (i + 3 >= d.size()) return;
    const size_t length = (size_t{d[i + 2]} << 8) | d[i + 3];
    if (m == 0xDA) {
      out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(i), d.end());
      d.swap(out);
      return;
    }
    if (length < 2 || i + 2 + length > d.size()) return;
    out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(i),
               d.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
    i += 2 + length;
  }
}

// The filters that DecodeImage decodes after the stream filters (none
// left: the data is the image).
bool IsImageFilter(const std::string& filter) {
  return filter.empty() || filter == "RunLengthDecode" || filter == "CCITTFaxDecode" ||
         filter == "DCTDecode" || filter == "JBIG2Decode";
}

// Predictor 2 on one row: each sample is the difference to the same
// component of the pixel before it (16-bit samples high byte first).
void UndoTiffPredictor(uint8_t* row, const TPDFImage& img) {
  if (img.BitsPerComponent != 16) {
    TiffPredictorUndo(row, img.Columns, static_cast<int>(img.RowBytes()), img.BitsPerPixel);
    return;
  }
  const size_t comps = static_cast<size_t>(img.BitsPerPixel / 16);
  const size_t samples = static_cast<size_t>(img.Columns) * comps;
  for (size_t i = comps; i < samples; ++i) {
    const unsigned v = ((unsigned{row[2 * i]} << 8) | row[2 * i + 1]) +
                       ((unsigned{row[2 * (i - comps)]} << 8) | row[2 * (i - comps) + 1]);
    row[2 * i] = static_cast<uint8_t>(v >> 8);
    row[2 * i + 1] = static_cast<uint8_t>(v);
  }
}

// CMYK to red, green, blue: each colour is what its ink and the black leave
// of white (the rule of the JPEG reader's CMYK images). Target may be Source.
void CmykToRgb(uint8_t* target, const uint8_t* source, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int c = source[4 * i], m = source[4 * i + 1], y = source[4 * i + 2];
    const int white = 255 - source[4 * i + 3];
    target[3 * i] = static_cast<uint8_t>((255 - c) * white / 255);
    target[3 * i + 1] = static_cast<uint8_t>((255 - m) * white / 255);
    target[3 * i + 2] = static_cast<uint8_t>((255 - y) * white / 255);
  }
}

// Brings the decoded samples into the forms the page composition draws:
// bilevel rows with 1 for white; grey of 2, 4 or 8 bits; palette indices of
// 1, 2, 4 or 8 bits into an RGB palette; RGB of 8 bits a sample. Decode is
// applied to samples of every depth (for palette indices it maps the
// indices); 16-bit samples keep their high byte; CMYK becomes RGB. False for
// images of other component counts, which are not drawn.
bool NormaliseSamples(TPDFImage& img, std::vector<uint8_t>& pixels, bool apply_decode) {
  const bool palette = img.PaletteEntries > 0;
  const int32_t bpc = img.BitsPerComponent;
  const int32_t comps = palette ? 1 : img.Components;
  if (palette && img.Components == 4) {
    // The lookup table's CMYK entries become RGB.
    const size_t entries = img.Palette.size() / 4;
    CmykToRgb(img.Palette.data(), img.Palette.data(), entries);
    img.Palette.resize(entries * 3);
    img.Components = 3;
    img.ColorSpace = "DeviceRGB";
  }
  if (img.BitsPerPixel == 1) {
    // Stored bilevel rows have 1 for white.
    if ((img.Decode[0] > 0.5) != img.BlackIs1)
      InvertBytes(pixels.data(), static_cast<int>(pixels.size()));
    return true;
  }
  if (comps != 1 && comps != 3 && comps != 4) return false;
  // The samples' range and what Decode makes of it, per component.
  const int max = bpc >= 8 ? 255 : (1 << bpc) - 1;
  const bool default_decode = !apply_decode || (palette && img.Decode.size() == 2 &&
                                                img.Decode[0] == 0 && img.Decode[1] == 1);
  bool identity = true;
  uint8_t tables[4][256];
  for (int c = 0; c < comps; ++c) {
    const size_t at = 2 * static_cast<size_t>(c);
    const double low = !default_decode && at + 1 < img.Decode.size() ? img.Decode[at] : 0.0;
    const double high = !default_decode && at + 1 < img.Decode.size() ? img.Decode[at + 1]
                        : palette                                     ? max
                                                                      : 1.0;
    for (int v = 0; v <= max; ++v) {
      const double x = low + v * (high - low) / max;
      const long out = palette ? std::lround(std::clamp(x, 0.0, double(max)))
                               : std::lround(std::clamp(x, 0.0, 1.0) * 255.0);
      tables[c][v] = static_cast<uint8_t>(out);
      identity = identity && out == (palette || bpc == 8 ? v : v * 255 / max);
    }
  }
  // Forms drawn as they are: grey and palette indices of up to 8 bits, RGB
  // of 8 bits.
  if (identity && bpc <= 8 && (comps == 1 || (comps == 3 && bpc == 8))) return true;
  // Otherwise every sample becomes one byte through its table.
  const int64_t row = img.RowBytes();
  const size_t samples = static_cast<size_t>(img.Columns) * static_cast<size_t>(comps);
  std::vector<uint8_t> out(samples * static_cast<size_t>(img.Rows));
  for (int32_t y = 0; y < img.Rows; ++y) {
    uint8_t* target = out.data() + static_cast<size_t>(y) * samples;
    SampleExtract(target, pixels.data() + y * row, static_cast<int>(samples), bpc, false, true);
    for (size_t i = 0; i < samples; ++i) target[i] = tables[i % comps][target[i]];
  }
  if (comps == 4) {
    const size_t count = static_cast<size_t>(img.Columns) * static_cast<size_t>(img.Rows);
    CmykToRgb(out.data(), out.data(), count);
    out.resize(count * 3);
    img.Components = 3;
    img.ColorSpace = "DeviceRGB";
  }
  img.BitsPerComponent = 8;
  img.BitsPerPixel = palette ? 8 : 8 * std::min(comps, 3);
  pixels.swap(out);
  return true;
}

// The samples of one row (Count of them, of Bits bits, 16-bit ones high
// byte first) as they are stored.
void RowSamples(const uint8_t* row, size_t count, int bits, std::vector<uint32_t>& out) {
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (bits == 16) {
      out[i] = (uint32_t{row[2 * i]} << 8) | row[2 * i + 1];
    } else if (bits == 8) {
      out[i] = row[i];
    } else {
      const size_t bit = i * static_cast<size_t>(bits);
      out[i] = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
  }
}

// The opacity of the colour key mask: a pixel whose stored samples all lie
// in their ranges is masked out (0), every other one stays (255).
void ColourKeyAlpha(const TPDFImage& img, const std::vector<uint8_t>& pixels,
                    std::vector<uint8_t>& alpha) {
  const int32_t comps = img.PaletteEntries > 0 ? 1 : img.Components;
  const int bpc = img.PaletteEntries > 0 ? img.BitsPerPixel : img.BitsPerComponent;
  if (comps < 1 || img.ColourKey.size() != 2 * static_cast<size_t>(comps) ||
      !(bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8 || bpc == 16))
    return;
  const size_t cols = static_cast<size_t>(img.Columns);
  const int64_t row = img.RowBytes();
  alpha.assign(cols * static_cast<size_t>(img.Rows), 255);
  std::vector<uint32_t> samples;
  for (int32_t y = 0; y < img.Rows; ++y) {
    RowSamples(pixels.data() + y * row, cols * static_cast<size_t>(comps), bpc, samples);
    for (size_t x = 0; x < cols; ++x) {
      bool inside = true;
      for (int32_t c = 0; c < comps && inside; ++c) {
        const int64_t v = samples[x * static_cast<size_t>(comps) + static_cast<size_t>(c)];
        inside = v >= img.ColourKey[2 * c] && v <= img.ColourKey[2 * c + 1];
      }
      if (inside) alpha[static_cast<size_t>(y) * cols + x] = 0;
    }
  }
}

// The sample of a decoded grey image (1, 2, 4 or 8 bits) at a pixel, as a
// byte (255 for the largest value).
uint8_t GreyByte(const TPDFImage& img, int32_t x, int32_t y) {
  const int bits = img.BitsPerPixel;
  const uint8_t* row = img.Pixels.data() + y * img.RowBytes();
  if (bits == 8) return row[x];
  const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
  const unsigned max = (1u << bits) - 1;
  const unsigned v = (row[bit / 8] >> (8 - bits - bit % 8)) & max;
  return static_cast<uint8_t>(v * 255 / max);
}

// Composes a decoded image on white by its opacity (one byte a pixel):
// bilevel pixels become white where they are mostly transparent; any other
// image becomes grey or RGB bytes, each colour mixed with white.
void ComposeOnWhite(TPDFImage& img, const std::vector<uint8_t>& alpha) {
  if (std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; })) return;
  const size_t cols = static_cast<size_t>(img.Columns), rows = static_cast<size_t>(img.Rows);
  const int64_t row_bytes = img.RowBytes();
  const bool palette = img.PaletteEntries > 0;
  if (img.BitsPerPixel == 1 && !palette) {
    for (size_t y = 0; y < rows; ++y) {
      uint8_t* row = img.Pixels.data() + static_cast<int64_t>(y) * row_bytes;
      for (size_t x = 0; x < cols; ++x)
        if (alpha[y * cols + x] < 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return;
  }
  const bool grey = !palette && img.Components == 1;
  const size_t out_comps = grey ? 1 : 3;
  const size_t in_comps = palette || grey ? 1 : 3;
  const int bits = palette || grey ? img.BitsPerPixel : 8;
  const unsigned max = bits >= 8 ? 255 : (1u << bits) - 1;
  const size_t entry = static_cast<size_t>(std::max(img.Components, 1));
  std::vector<uint8_t> out(cols * rows * out_comps);
  std::vector<uint32_t> samples;
  for (size_t y = 0; y < rows; ++y) {
    RowSamples(img.Pixels.data() + static_cast<int64_t>(y) * row_bytes, cols * in_comps, bits,
               samples);
    for (size_t x = 0; x < cols; ++x) {
      uint8_t c[3] = {0, 0, 0};
      if (palette) {
        const size_t at = samples[x] * entry;
        if (at + entry <= img.Palette.size())
          for (size_t k = 0; k < 3; ++k) c[k] = img.Palette[at + (entry == 3 ? k : 0)];
      } else if (grey) {
        c[0] = static_cast<uint8_t>(samples[x] * 255 / max);
      } else {
        for (size_t k = 0; k < 3; ++k) c[k] = static_cast<uint8_t>(samples[3 * x + k]);
      }
      const unsigned a = alpha[y * cols + x];
      for (size_t k = 0; k < out_comps; ++k) out[(y * cols + x) * out_comps + k] = OnWhite(c[k], a);
    }
  }
  img.Pixels.swap(out);
  img.BitsPerComponent = 8;
  img.Components = static_cast<int32_t>(out_comps);
  img.BitsPerPixel = static_cast<int32_t>(8 * out_comps);
  img.PaletteEntries = 0;
  img.Palette.clear();
  img.ColorSpace = grey ? "DeviceGray" : "DeviceRGB";
}

}  // namespace

void TPDFList::ReadColorSpace(int32_t token, TPDFImage& img) {
  int32_t t = token;
  if (Valid(t) && Tag(t).Kind == kPdfRef) t = ResolveRef(t);
  if (!Valid(t)) return;
  int32_t name = t;
  if (Tag(t).Kind == kPdfArray) {
    name = t + 1;
    if (!Valid(name) || Tag(name).Depth != Tag(t).Depth + 1) return;
    name = ResolveKind(name, kPdfName);
  }
  if (!Valid(name) || Tag(name).Kind != kPdfName) return;
  img.ColorSpace = PdfExpandName(Tag(name).Text);
  const int32_t array_depth = Tag(t).Kind == kPdfArray ? Tag(t).Depth : -1;
  // The next element of the array after e (whole sub-arrays skipped).
  auto next_element = [&](int32_t e) -> int32_t {
    if (array_depth < 0 || !Valid(e)) return -1;
    int32_t n = e + 1;
    if (Tag(e).Kind == kPdfArray || Tag(e).Kind == kPdfDic)
      while (Valid(n) && Tag(n).Depth > Tag(e).Depth) ++n;
    else
      n = NextValue(e);
    return Valid(n) && Tag(n).Depth == array_depth + 1 ? n : -1;
  };
  auto base_name = [&](int32_t e, TPDFImage& into) {
    int32_t b = e;
    if (Valid(b) && Tag(b).Kind == kPdfRef) b = ResolveRef(b);
    if (!Valid(b)) return;
    if (Tag(b).Kind == kPdfArray) {
      TPDFImage inner;
      ReadColorSpace(b, inner);
      into.ColorSpace = inner.ColorSpace;
      into.Components = inner.Components;
    } else if (Tag(b).Kind == kPdfName) {
      into.ColorSpace = PdfExpandName(Tag(b).Text);
    }
  };
  const std::string space = img.ColorSpace;
  if (space == "Indexed") {
    const int32_t base = next_element(name);
    base_name(base, img);
    const int32_t hival = next_element(base);
    if (Valid(hival) && ResolveKind(hival, kPdfInt) >= 0)
      img.PaletteEntries = std::clamp(PdfToInt(Tag(ResolveKind(hival, kPdfInt)).Text) + 1, 0, 256);
    const int32_t lookup = next_element(hival);
    std::vector<uint8_t> table;
    if (Valid(lookup)) {
      if (Tag(lookup).Kind == kPdfHex) {
        PdfHexDecode(reinterpret_cast<const uint8_t*>(Tag(lookup).Text.data()),
                     Tag(lookup).Text.size(), table);
      } else if (Tag(lookup).Kind == kPdfString) {
        // Literal string with the escapes of the format.
        const std::string& s = Tag(lookup).Text;
        for (size_t i = 0; i < s.size(); ++i) {
          if (s[i] != '\\' || i + 1 >= s.size()) {
            table.push_back(static_cast<uint8_t>(s[i]));
            continue;
          }
          const char e = s[++i];
          if (e >= '0' && e <= '7') {
            int v = 0, k = 0;
            while (k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7')
              v = v * 8 + (s[i++] - '0'), ++k;
            --i;
            table.push_back(static_cast<uint8_t>(v));
          } else {
            const char* from = "nrtbf";
            const char* to = "\n\r\t\b\f";
            const char* at = std::strchr(from, e);
            table.push_back(static_cast<uint8_t>(at ? to[at - from] : e));
          }
        }
      } else {
        const int32_t obj = ResolveKind(lookup, kPdfDic);
        if (obj >= 0) ReadStreamObject(obj, table, 256 * 4);
      }
    }
    img.Palette = std::move(table);
  } else if (space == "ICCBased") {
    const int32_t dic = ResolveKind(next_element(name), kPdfDic);
    const int32_t n = DictLookup(dic, "N", kPdfInt);
    if (n >= 0) img.Components = std::clamp(PdfToInt(Tag(n).Text), 1, 4);
    img.ColorSpace = img.Components == 3   ? "DeviceRGB"
                     : img.Components == 4 ? "DeviceCMYK"
                                           : "DeviceGray";
  } else if (space == "Separation" || space == "DeviceN") {
    const int32_t names = next_element(name);
    if (space == "DeviceN" && Valid(names) && Tag(names).Kind == kPdfArray) {
      int32_t n = 0;
      for (int32_t e = names + 1; Valid(e) && Tag(e).Depth > Tag(names).Depth; ++e)
        if (Tag(e).Depth == Tag(names).Depth + 1) ++n;
      img.Components = std::max(1, n);
    } else {
      img.Components = 1;
    }
    TPDFImage alt;
    base_name(next_element(names), alt);
    // The tint transform is not applied: the samples are read as the
    // alternate space only when their counts agree, else as grey.
    const int32_t alt_components = alt.Components                   ? alt.Components
                                   : alt.ColorSpace == "DeviceRGB"  ? 3
                                   : alt.ColorSpace == "DeviceCMYK" ? 4
                                                                    : 1;
    img.ColorSpace = alt_components == img.Components ? alt.ColorSpace : "DeviceGray";
  } else if (space == "Pattern") {
    const int32_t n = ResolveKind(next_element(name), kPdfName);
    if (n >= 0) img.ColorSpace = PdfExpandName(Tag(n).Text);
  }
  if (img.Components == 0) {
    const std::string& s = img.ColorSpace;
    img.Components = (s == "DeviceRGB" || s == "CalRGB" || s == "Lab") ? 3
                     : (s == "DeviceCMYK" || s == "CalCMYK")           ? 4
                                                                       : 1;
  }
  if (img.PaletteEntries > 0)
    img.Palette.resize(std::min<size_t>(img.Palette.size(),
                                        static_cast<size_t>(img.PaletteEntries) * img.Components));
}

void TPDFList::ReadImageDict(int32_t d, TPDFImage& img, bool Inline) {
  auto value = [&](const char* full, const char* abbr) {
    int32_t v = DictValue(d, full);
    if (v < 0 && Inline && abbr) v = DictValue(d, abbr);
    return v;
  };
  auto integer = [&](const char* full, const char* abbr, int32_t& field) {
    const int32_t t = ResolveKind(value(full, abbr), kPdfReal);
    if (t >= 0) field = PdfToInt(Tag(t).Text);
  };
  auto boolean = [&](int32_t dic, const char* key, bool& field) {
    const int32_t t = DictLookup(dic, key, kPdfBool);
    if (t >= 0) field = !Tag(t).Text.empty() && Tag(t).Text[0] == 't';
  };
  ReadColorSpace(value("ColorSpace", "CS"), img);
  {
    const int32_t v = value("Filter", "F");
    std::vector<int32_t> list;
    if (Valid(v)) {
      const int32_t r = Tag(v).Kind == kPdfRef ? ResolveRef(v) : v;
      if (Valid(r) && Tag(r).Kind == kPdfArray) {
        for (int32_t e = r + 1; Valid(e) && Tag(e).Depth > Tag(r).Depth; ++e)
          if (Tag(e).Depth == Tag(r).Depth + 1 && Tag(e).Kind == kPdfName) list.push_back(e);
      } else if (Valid(r) && Tag(r).Kind == kPdfName) {
        list.push_back(r);
      }
    }
    for (int32_t f : list) img.Filters.push_back(PdfExpandName(Tag(f).Text));
  }
  integer("Width", "W", img.Width);
  integer("Height", "H", img.Height);
  integer("BitsPerComponent", "BPC", img.BitsPerComponent);
  if (!Inline) {
    const int32_t len = DictLookup(d, "Length", kPdfInt);
    if (len >= 0) img.Length = std::atoll(Tag(len).Text.c_str());
    const int32_t st = StreamToken(d);
    if (st >= 0) img.DataOffset = std::atoll(Tag(st).Text.c_str());
  }
  {
    const int32_t v = value("Decode", "D");
    const int32_t arr = ResolveKind(v, kPdfArray);
    if (arr >= 0) {
      std::vector<double> numbers;
      for (int32_t e = arr + 1; Valid(e) && Tag(e).Depth > Tag(arr).Depth; ++e)
        if (Tag(e).Depth == Tag(arr).Depth + 1 &&
            (Tag(e).Kind == kPdfInt || Tag(e).Kind == kPdfReal))
          numbers.push_back(PdfToNumber(Tag(e).Text));
      if (numbers.size() >= 2) img.Decode = numbers;
    }
  }
  {
    const int32_t t = ResolveKind(value("ImageMask", "IM"), kPdfBool);
    if (t >= 0 && !Tag(t).Text.empty() && Tag(t).Text[0] == 't') {
      img.ImageMask = true;
      img.ColorSpace = "DeviceGray";
      img.Components = 1;
      img.PaletteEntries = 0;
      img.Palette.clear();
      if (img.BitsPerComponent == 0) img.BitsPerComponent = 1;
    }
  }
  // Masks: a soft mask or a stencil mask image (of XObjects), or colour
  // ranges.
  {
    const int32_t mask = value("Mask", nullptr);
    if (!Inline) {
      img.SoftMask = DictLookup(d, "SMask", kPdfDic);
      img.StencilMask = ResolveKind(mask, kPdfDic);
    }
    const int32_t ranges = img.StencilMask < 0 ? ResolveKind(mask, kPdfArray) : -1;
    if (ranges >= 0)
      for (int32_t e = ranges + 1; Valid(e) && Tag(e).Depth > Tag(ranges).Depth; ++e)
        if (Tag(e).Depth == Tag(ranges).Depth + 1 && Tag(e).Kind == kPdfInt)
          img.ColourKey.push_back(PdfToInt(Tag(e).Text));
  }
  const int32_t parms_value = value("DecodeParms", "DP");
  for (size_t i = 0; i < std::max<size_t>(img.Filters.size(), 1); ++i) {
    const int32_t p = ResolveKind(parms_value, kPdfDic, static_cast<int32_t>(i));
    if (p < 0) continue;
    const int32_t k = DictLookup(p, "K", kPdfInt);
    if (k >= 0) img.K = PdfToInt(Tag(k).Text);
    boolean(p, "EndOfLine", img.EndOfLine);
    boolean(p, "EncodedByteAlign", img.EncodedByteAlign);
    const int32_t c = DictLookup(p, "Columns", kPdfInt);
    if (c >= 0) img.Columns = PdfToInt(Tag(c).Text);
    const int32_t r = DictLookup(p, "Rows", kPdfInt);
    if (r >= 0) img.Rows = PdfToInt(Tag(r).Text);
    boolean(p, "BlackIs1", img.BlackIs1);
    const int32_t pr = DictLookup(p, "Predictor", kPdfInt);
    if (pr >= 0) img.Predictor = PdfToInt(Tag(pr).Text);
    const int32_t e = DictLookup(p, "EarlyChange", kPdfInt);
    if (e >= 0) img.EarlyChange = PdfToInt(Tag(e).Text);
    const int32_t g = DictLookup(p, "JBIG2Globals", kPdfDic);
    if (g >= 0) img.JBIG2Globals = g;
  }
  if (img.Columns < 1) img.Columns = img.Width;
  if (img.Rows < 1) img.Rows = img.Height;
  const bool palette = img.PaletteEntries > 0;
  img.BitsPerPixel = palette ? img.BitsPerComponent : img.BitsPerComponent * img.Components;
}

bool PdfImageLayoutValid(const TPDFImage& img) {
  const int32_t bpc = img.BitsPerComponent;
  const bool palette = img.PaletteEntries > 0;
  if (img.Columns < 1 || img.Rows < 1 || img.Columns > kPdfMaxImageSide ||
      img.Rows > kPdfMaxImageSide || img.BitsPerPixel < 1 || img.BitsPerPixel > 64 ||
      !(bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8 || bpc == 16) || (palette && bpc > 8))
    return false;
  return img.RowBytes() * img.Rows <= kPdfMaxImageBytes;
}

int64_t PdfPredictedBytes(const TPDFImage& img) {
  const int64_t row_bytes = img.RowBytes();
  // PNG predictors carry a filter byte per row.
  return img.Predictor >= 10 ? (row_bytes + 1) * img.Rows : row_bytes * img.Rows;
}

bool DecodeRunLengthImage(const std::vector<uint8_t>& data, int64_t predicted,
                          std::vector<uint8_t>& pixels, bool& damaged) {
  pixels.assign(static_cast<size_t>(predicted), 0);
  // Data that ends early leaves the rest of the image 0.
  const int32_t used = PackBitsDecode(
      pixels.data(), data.data(), static_cast<int32_t>(std::min<size_t>(data.size(), 0x7FFFFFFF)),
      static_cast<int32_t>(predicted));
  damaged = used == kRowDataError;
  return true;
}

bool DecodeCcittImage(const TPDFImage& img, const std::vector<uint8_t>& data,
                      std::vector<uint8_t>& pixels, bool& damaged) {
  if (img.BitsPerPixel != 1 || img.Columns > kCCITTMaxWidth) return false;
  const int64_t row_bytes = img.RowBytes();
  TCCITTStripFormat format;
  format.PdfRows = true;
  format.FillOrder = 1;
  format.ByteAlign = img.EncodedByteAlign;
  format.Compression = img.K < 0 ? kCompG4 : img.K == 0 ? kCompG3 : kCompG3TwoD;
  format.TagBit = img.K > 0;
  pixels.assign(static_cast<size_t>(row_bytes * img.Rows), 0xFF);
  TCCITTState state;
  const int rows = CCITTDecodeStrip(state, data.data(), data.size(), format, img.Columns, img.Rows,
                                    pixels.data(), static_cast<size_t>(row_bytes));
  damaged = rows != img.Rows;
  return true;
}

bool DecodeDctImage(TPDFImage& img, std::vector<uint8_t>& data, std::vector<uint8_t>& pixels,
                    bool& damaged, bool& apply_decode) {
  // CMYK samples come as they are coded: like the peers, the reader takes
  // them as ink, and an inverted JPEG (as Adobe's programs store CMYK) says
  // so by its Decode array. A JPEG cut short by its end or by a marker (a
  // second image begun inside the first) keeps the rows decoded, the rest
  // grey, and is damaged.
  const bool palette = img.PaletteEntries > 0;
  JpegParams params;
  bool ended = false;
  HGLOBAL block = DecompressJPGMemory(data.data(), data.size(), &params, img.Columns + img.Rows,
                                      &ended, TJpegCmyk::AsDecoded);
  if (!block) {
    DropStrayJpegMarkers(data);
    params = JpegParams{};
    block = DecompressJPGMemory(data.data(), data.size(), &params, img.Columns + img.Rows, &ended,
                                TJpegCmyk::AsDecoded);
  }
  if (!block) return false;
  damaged = ended;
  if (params.Bits == 8 || params.Bits == 24 || params.Bits == 32) {
    // A JPEG says itself what it holds; the Decode of the dictionary then
    // applies only when it holds the components the dictionary names.
    apply_decode = !palette && img.Components == params.Bits / 8;
    img.BitsPerComponent = 8;
    img.Components = params.Bits / 8;
    img.BitsPerPixel = params.Bits;
    img.PaletteEntries = 0;
    img.Palette.clear();
  }
  const int64_t want = img.RowBytes() * img.Rows;
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
  const size_t size = GlobalSize(block);
  pixels.assign(static_cast<size_t>(want), 0xFF);
  if (p) std::memcpy(pixels.data(), p, std::min<size_t>(size, pixels.size()));
  GlobalUnlock(block);
  GlobalFree(block);
  return p != nullptr;
}

bool DecodeJbig2Image(const TPDFImage& img, const std::vector<uint8_t>& globals,
                      const std::vector<uint8_t>& data, std::vector<uint8_t>& pixels,
                      bool& damaged) {
  const int64_t expected = img.RowBytes() * img.Rows;
  pixels.assign(static_cast<size_t>(expected) + 256, 0);
  Jbig2PageRecord page;
  // A page of another width than the image's would scramble its rows.
  const int status = DecompressJB2_PDF(globals.data(), globals.size(), data.data(), data.size(),
                                       pixels.data(), pixels.size(), &page);
  if (status == 0 || page.Width != img.Columns) return false;
  InvertBytes(pixels.data(), static_cast<int>(expected));
  // A stream the decoder found damaged is so also with all its rows.
  damaged = status != 1 || page.Height < img.Rows;
  return true;
}

void UndoImagePredictor(const TPDFImage& img, std::vector<uint8_t>& pixels) {
  const int64_t row = img.RowBytes();
  const int64_t want = row * img.Rows;
  if (img.Predictor == 2) {
    pixels.resize(static_cast<size_t>(want), 0);
    for (int32_t y = 0; y < img.Rows; ++y) UndoTiffPredictor(pixels.data() + y * row, img);
  } else if (img.Predictor >= 10 && img.Predictor <= 15) {
    pixels.resize(static_cast<size_t>((row + 1) * img.Rows), 0);
    PngUnfilter(pixels.data(), img.Rows, static_cast<int>(row), img.BitsPerPixel);
  }
  pixels.resize(static_cast<size_t>(want), 0);
}

bool TPDFList::ReadImageData(const TPDFImage& img, size_t limit, std::vector<uint8_t>& data,
                             std::string& rest) {
  size_t next_filter = 0;
  bool have = false;
  const std::string f0 = img.Filters.size() > 0 ? img.Filters[0] : "";
  const std::string f1 = img.Filters.size() > 1 ? img.Filters[1] : "";
  if (!img.InlineData.empty() || img.DataOffset < 0) {
    data = img.InlineData;
    for (next_filter = 0; next_filter < img.Filters.size() && next_filter < 2; ++next_filter) {
      const std::string& f = img.Filters[next_filter];
      if (!PdfIsStreamFilter(f)) break;
      if (!PdfApplyStreamFilter(f, data, img.EarlyChange, limit)) {
        data.clear();
        break;
      }
    }
    have = !data.empty();
  } else if (PdfIsStreamFilter(f0) && !f0.empty()) {
    const bool both = PdfIsStreamFilter(f1);
    have = ReadStream(img.Length, img.DataOffset, f0, both ? f1 : "", img.EarlyChange, data, limit);
    next_filter = both ? 2 : 1;
  } else {
    have = ReadStream(img.Length, img.DataOffset, "", "", 1, data, limit);
    next_filter = 0;
  }
  rest = next_filter < img.Filters.size() && next_filter < 2 ? img.Filters[next_filter] : "";
  return have;
}

bool TPDFList::DecodeImage(TPDFImage& img) {
  img.Pixels.clear();
  img.Damaged = true;  // until the data has been decoded
  img.Unsupported = false;
  if (!PdfImageLayoutValid(img)) return false;
  const int64_t predicted = PdfPredictedBytes(img);
  std::vector<uint8_t> data;
  std::string rest;
  const bool have = ReadImageData(img, static_cast<size_t>(predicted) + 256, data, rest);
  std::vector<uint8_t> pixels;
  bool decoded = false, damaged = false;
  bool apply_decode = true;
  if (have && !data.empty()) {
    if (rest.empty()) {
      pixels = std::move(data);
      decoded = true;
      damaged = static_cast<int64_t>(pixels.size()) < predicted;
    } else if (rest == "RunLengthDecode") {
      decoded = DecodeRunLengthImage(data, predicted, pixels, damaged);
    } else if (rest == "CCITTFaxDecode") {
      decoded = DecodeCcittImage(img, data, pixels, damaged);
    } else if (rest == "DCTDecode") {
      decoded = DecodeDctImage(img, data, pixels, damaged, apply_decode);
    } else if (rest == "JBIG2Decode" && img.BitsPerPixel == 1) {
      std::vector<uint8_t> globals;
      if (img.JBIG2Globals >= 0) ReadStreamObject(img.JBIG2Globals, globals, size_t{64} << 20);
      decoded = DecodeJbig2Image(img, globals, data, pixels, damaged);
    }
  }
  // Data that cannot be decoded (a filter the reader does not have, or one
  // that fails) leaves the image out of the page, which then reports the
  // damage.
  if (!decoded) {
    img.Unsupported = !IsImageFilter(rest);
    return false;
  }
  UndoImagePredictor(img, pixels);
  // The colour ranges hold samples as stored, before Decode.
  std::vector<uint8_t> alpha;
  if (!img.ColourKey.empty()) ColourKeyAlpha(img, pixels, alpha);
  if (!NormaliseSamples(img, pixels, apply_decode)) return false;
  img.Pixels = std::move(pixels);
  img.Damaged = damaged;
  ReadMaskAlpha(img, alpha);
  if (!alpha.empty()) ComposeOnWhite(img, alpha);
  return true;
}

void TPDFList::ReadMaskAlpha(const TPDFImage& img, std::vector<uint8_t>& alpha) {
  const size_t cols = static_cast<size_t>(img.Columns), rows = static_cast<size_t>(img.Rows);
  for (const int32_t dictionary : {img.SoftMask, img.StencilMask}) {
    if (dictionary < 0) continue;
    const bool stencil = dictionary == img.StencilMask;
    TPDFImage mask;
    ReadImageDict(dictionary, mask, false);
    // A mask has no masks of its own.
    mask.SoftMask = mask.StencilMask = -1;
    mask.ColourKey.clear();
    // A mask that cannot be read leaves the image opaque.
    if (stencil && !mask.ImageMask) continue;
    if (!DecodeImage(mask) || mask.PaletteEntries > 0 || mask.Components != 1 ||
        mask.BitsPerPixel > 8)
      continue;
    if (alpha.empty()) alpha.assign(cols * rows, 255);
    // The mask covers the image whatever its own size: each image pixel
    // takes the mask pixel under it.
    for (size_t y = 0; y < rows; ++y) {
      const auto my = static_cast<int32_t>(y * static_cast<size_t>(mask.Rows) / rows);
      for (size_t x = 0; x < cols; ++x) {
        const auto mx = static_cast<int32_t>(x * static_cast<size_t>(mask.Columns) / cols);
        const uint8_t v = GreyByte(mask, mx, my);
        // A stencil's white (1) leaves the page as it was.
        const uint8_t a = stencil ? (v >= 128 ? 0 : 255) : v;
        uint8_t& to = alpha[y * cols + x];
        to = std::min(to, a);
      }
    }
  }
}
