// A SANE device as a source: one sane_start per page, the frame read whole
// and turned into a packed DIB (1-bit line art with 1 as black, 8-bit grey,
// 24-bit colour; 16-bit samples keep their high byte).
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>
#include <vector>

#include "platform/twain/packed_dib.h"
#include "platform/twain/source_manager.h"

namespace {

// Shared by the sources and the device list: set once sane_init succeeds, cleared by ExitSane. A
// failed start leaves it false, so the next call tries again.
bool g_saneReady = false;

bool EnsureSane() {
  if (g_saneReady) return true;
  SANE_Int version = 0;
  g_saneReady = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
  return g_saneReady;
}

std::string StatusText(SANE_Status status) {
  switch (status) {
    case SANE_STATUS_JAMMED:
      return "Im Scanner ist ein Papierstau.";
    case SANE_STATUS_NO_DOCS:
      return "Es liegt keine Vorlage im Scanner.";
    case SANE_STATUS_COVER_OPEN:
      return "Der Deckel des Scanners ist offen.";
    case SANE_STATUS_DEVICE_BUSY:
      return "Der Scanner ist belegt.";
    case SANE_STATUS_NO_MEM:
      return "Für die Seite ist nicht genug Speicher frei.";
    case SANE_STATUS_ACCESS_DENIED:
      return "Der Zugriff auf den Scanner wurde verweigert.";
    case SANE_STATUS_IO_ERROR:
      return "Der Scanner meldet einen Ein-/Ausgabefehler.";
    default:
      return std::string("Der Scanner meldet einen Fehler (") + sane_strstatus(status) + ").";
  }
}

// m_started is true from a successful sane_start until the frame is read to its end or cancelled.
// PreparePage starts the frame and stores its parameters, which TransferPage relies on, so a page
// must be prepared before it is transferred.
class CSaneSource : public CTwainSource {
 public:
  explicit CSaneSource(std::string device) : m_device(std::move(device)) {}
  ~CSaneSource() override { Close(); }

  bool Open(std::string* error) override {
    if (!EnsureSane()) {
      *error = "Die Scanner-Schnittstelle (SANE) lässt sich nicht starten.";
      return false;
    }
    const SANE_Status status = sane_open(m_device.c_str(), &m_handle);
    if (status != SANE_STATUS_GOOD) {
      m_handle = nullptr;
      *error = "Der Scanner " + m_device + " lässt sich nicht öffnen: " + StatusText(status);
      return false;
    }
    ReadOptions();
    return true;
  }

  // Does nothing on a closed source, so the destructor may follow an explicit Close. A running
  // frame is cancelled before its handle goes.
  void Close() override {
    if (!m_handle) return;
    CancelPage();
    sane_close(m_handle);
    m_handle = nullptr;
  }

  bool PreparePage(TW_IMAGEINFO* info, bool* noPage, std::string* error) override {
    *noPage = false;
    // Describing the same page twice does not feed another sheet: a frame already started is only
    // asked for its parameters again.
    if (!m_started) {
      const SANE_Status status = sane_start(m_handle);
      if (status == SANE_STATUS_NO_DOCS) {
        *noPage = true;
        // Called directly, because CancelPage does nothing while m_started is still false.
        sane_cancel(m_handle);
        return false;
      }
      if (status != SANE_STATUS_GOOD) {
        *error = StatusText(status);
        sane_cancel(m_handle);
        return false;
      }
      m_started = true;
    }
    if (sane_get_parameters(m_handle, &m_parameters) != SANE_STATUS_GOOD ||
        m_parameters.pixels_per_line <= 0 || m_parameters.bytes_per_line <= 0) {
      *error = "Die Angaben der Seite lassen sich nicht lesen.";
      CancelPage();
      return false;
    }
    const SANE_Frame format = m_parameters.format;
    const int depth = m_parameters.depth;
    const bool grey = format == SANE_FRAME_GRAY;
    // Grey may have 1, 8 or 16 bits and RGB 8 or 16. Devices that send red, green and blue as
    // separate frames are refused here.
    if (!(grey || format == SANE_FRAME_RGB) || !(depth == 1 || depth == 8 || depth == 16) ||
        (!grey && depth == 1)) {
      *error = "Der Scanner liefert ein Bildformat, das nicht übernommen werden kann.";
      CancelPage();
      return false;
    }
    std::memset(info, 0, sizeof(*info));
    info->XResolution.Whole = static_cast<TW_INT16>(m_dpi);
    info->YResolution.Whole = static_cast<TW_INT16>(m_dpi);
    info->ImageWidth = m_parameters.pixels_per_line;
    // SANE gives -1 when the height is not known beforehand, as with hand scanners; TransferPage
    // takes the real height from the data.
    info->ImageLength = m_parameters.lines;
    info->SamplesPerPixel = grey ? 1 : 3;
    // 16-bit samples are announced as 8 bits, since TransferPage keeps only their high byte:
    // 16-bit RGB is described as 24 bits per pixel.
    const int sample = depth == 1 ? 1 : 8;
    for (int i = 0; i < info->SamplesPerPixel; ++i) info->BitsPerSample[i] = TW_INT16(sample);
    info->BitsPerPixel = static_cast<TW_INT16>(sample * info->SamplesPerPixel);
    info->PixelType = depth == 1 ? TWPT_BW : grey ? TWPT_GRAY : TWPT_RGB;
    info->Compression = TWCP_NONE;
    return true;
  }

  HGLOBAL TransferPage(std::string* error) override {
    const SANE_Parameters p = m_parameters;
    const size_t rowBytes = static_cast<size_t>(p.bytes_per_line);
    std::vector<unsigned char> data;
    if (p.lines > 0) {
      const unsigned long long expected = static_cast<unsigned long long>(rowBytes) * p.lines;
      // The raw data may be twice the largest bitmap, because 16-bit samples shrink to half.
      // Create checks the finished size again.
      if (expected > CPackedDib::kMaxImageBytes * 2) {
        *error = "Die Seite ist zu groß.";
        CancelPage();
        return nullptr;
      }
      data.reserve(static_cast<size_t>(expected));
    }
    unsigned char buffer[65536];
    // One sane_read may return less than the buffer holds, so only the EOF status ends the page.
    for (;;) {
      SANE_Int got = 0;
      const SANE_Status status = sane_read(m_handle, buffer, sizeof(buffer), &got);
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) {
        *error = StatusText(status);
        CancelPage();
        return nullptr;
      }
      // Checked again for each block, since the announced height may be unknown or too small.
      if (data.size() + got > CPackedDib::kMaxImageBytes * 2) {
        *error = "Die Seite ist zu groß.";
        CancelPage();
        return nullptr;
      }
      data.insert(data.end(), buffer, buffer + got);
    }
    // The page is read; the next one starts with its own sane_start.
    m_started = false;
    // An incomplete last line is dropped: 1000 bytes at 300 per line give 3 lines.
    const int lines = static_cast<int>(data.size() / rowBytes);
    if (lines <= 0) {
      *error = "Der Scanner hat keine Bildzeile geliefert.";
      return nullptr;
    }
    const bool grey = p.format == SANE_FRAME_GRAY;
    const int bitCount = p.depth == 1 ? 1 : grey ? 8 : 24;
    const int width = p.pixels_per_line;
    CPackedDib dib;
    if (!dib.Create(width, lines, bitCount, m_dpi, m_dpi, error)) return nullptr;
    for (int y = 0; y < lines; ++y) {
      const unsigned char* in = data.data() + static_cast<size_t>(y) * rowBytes;
      BYTE* out = dib.Row(y);
      if (p.depth == 1 || (p.depth == 8 && grey)) {
        // SANE line art has 1 as black, as the bitmap's colour table does, so nothing is inverted.
        // The two row lengths can differ: 10 pixels of line art may come in 2 bytes while the
        // bitmap row has 4, and the rest stays zero.
        std::memcpy(out, in, std::min(rowBytes, dib.RowBytes()));
      } else if (p.depth == 16 && grey) {
        for (int x = 0; x < width; ++x) {
          uint16_t v;
          // 16-bit samples come in the machine's own byte order, so the value is read whole and
          // shifted: 0x12F0 gives 0x12. Copying avoids an unaligned access.
          std::memcpy(&v, in + 2 * x, 2);
          out[x] = static_cast<BYTE>(v >> 8);
        }
      } else {
        const int step = p.depth == 16 ? 2 : 1;
        for (int x = 0; x < width; ++x) {
          BYTE rgb[3];
          for (int c = 0; c < 3; ++c) {
            if (step == 2) {
              uint16_t v;
              // Six bytes per pixel and two per sample: green of pixel 2 starts at byte 14.
              std::memcpy(&v, in + 6 * x + 2 * c, 2);
              rgb[c] = static_cast<BYTE>(v >> 8);
            } else {
              rgb[c] = in[3 * x + c];
            }
          }
          // The bitmap stores blue first, SANE delivers red first.
          out[3 * x] = rgb[2];
          out[3 * x + 1] = rgb[1];
          out[3 * x + 2] = rgb[0];
        }
      }
    }
    return dib.Release();
  }

  void CancelPage() override {
    // After a page read to its end m_started is already false, and nothing is sent to the device.
    if (m_handle && m_started) sane_cancel(m_handle);
    m_started = false;
  }

  bool FeedsPages() const override { return m_feeder; }

 private:
  // Runs once per Open, so both values are those the device had then. Option 0 holds the number of
  // options, hence the start at 1; a null descriptor marks the end.
  void ReadOptions() {
    m_dpi = 300;
    m_feeder = false;
    for (SANE_Int i = 1;; ++i) {
      const SANE_Option_Descriptor* option = sane_get_option_descriptor(m_handle, i);
      if (!option) break;
      if (!option->name || !SANE_OPTION_IS_ACTIVE(option->cap)) continue;
      if (std::strcmp(option->name, SANE_NAME_SCAN_RESOLUTION) == 0 && option->size >= 4) {
        SANE_Word value = 0;
        if (sane_control_option(m_handle, i, SANE_ACTION_GET_VALUE, &value, nullptr) ==
            SANE_STATUS_GOOD) {
          // Fixed-point words carry 16 fraction bits: 19660800 stands for 300.
          m_dpi = option->type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : value;
        }
      } else if (std::strcmp(option->name, SANE_NAME_SCAN_SOURCE) == 0 &&
                 option->type == SANE_TYPE_STRING && option->size > 0) {
        // The extra zero byte ends the string even if the device fills the whole option size.
        std::vector<char> value(static_cast<size_t>(option->size) + 1, 0);
        if (sane_control_option(m_handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) ==
            SANE_STATUS_GOOD) {
          const std::string source(value.data());
          // Matches case-sensitive parts of the name: "ADF Duplex" counts as a feeder, "Flatbed"
          // does not.
          m_feeder = source.find("ADF") != std::string::npos ||
                     source.find("Feeder") != std::string::npos ||
                     source.find("Duplex") != std::string::npos;
        }
      }
    }
    if (m_dpi <= 0 || m_dpi > 10000) m_dpi = 300;
  }

  std::string m_device;
  SANE_Handle m_handle = nullptr;
  SANE_Parameters m_parameters{};
  bool m_started = false;
  bool m_feeder = false;
  double m_dpi = 300;
};

}  // namespace

std::unique_ptr<CTwainSource> MakeSaneSource(const std::string& device) {
  return std::make_unique<CSaneSource>(device);
}

// An empty list means either that no device was found or that SANE failed. Each row holds name,
// vendor and model; the name is what sane_open takes.
std::vector<std::vector<std::string>> ListSaneDevices() {
  std::vector<std::vector<std::string>> devices;
  if (!EnsureSane()) return devices;
  const SANE_Device** list = nullptr;
  if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return devices;
  // The array belongs to SANE and ends with a null pointer, so the strings are copied out, null
  // ones as empty text.
  for (const SANE_Device** device = list; *device; ++device) {
    const auto text = [](SANE_String_Const s) { return std::string(s ? s : ""); };
    devices.push_back({text((*device)->name), text((*device)->vendor), text((*device)->model)});
  }
  return devices;
}

// Sources must be closed first: their Close still calls sane_close, and after sane_exit only
// sane_init may be called. Clearing the flag lets EnsureSane start SANE again.
void ExitSane() {
  if (!g_saneReady) return;
  sane_exit();
  g_saneReady = false;
}
