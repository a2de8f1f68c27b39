// Screenshots as PNG files through the Windows Imaging Component: the same
// pictures as on Linux (an indexed PNG of the shown page in graphics modes,
// an RGB one of the rendered text screen), for shot: and Print Screen.
#include <windows.h>
#include <objidl.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "display/frame.h"
#include "runner/host_error.h"
#include "runner/png_dump.h"
#include "runner/safe_output.h"
#include "win/win_text.h"

namespace glimpt {

namespace {

// Releases a COM interface on every way out.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (p_) p_->Release();
  }
  // A copy would release the same interface twice.
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  // For a call that fills in the pointer. What is already held is not released first, so each
  // ComRef is filled once.
  T** put() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM for this thread, for as long as a screenshot is written.
class ComScope {
 public:
  // Fails when the thread already runs COM in another mode. The result is kept because only a
  // successful call, S_FALSE included, may be paired with CoUninitialize.
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }

 private:
  HRESULT hr_;
};

// What the encoder needs, whichever way the picture was made. Rows follow each other without
// padding, stride bytes apart; an empty palette means that the pixels hold colours themselves.
struct Picture {
  int width = 0;
  int height = 0;
  int stride = 0;
  WICPixelFormatGUID format{};
  std::vector<uint8_t> pixels;
  std::vector<WICColor> palette;
};

// Keeps the page's attributes as the pixel bytes and puts the current colours into the palette,
// one entry per attribute, so that pixel value i shows as colours()[i].
Picture IndexedPicture(const Display& display) {
  const Page& page = display.shown_page();
  Picture p;
  p.width = page.width;
  p.height = page.height;
  p.stride = page.width;
  p.format = GUID_WICPixelFormat8bppIndexed;
  p.pixels.assign(page.pixels.begin(), page.pixels.begin() + static_cast<size_t>(page.width) * page.height);
  const int entries = display.info().attribute_count;
  for (int i = 0; i < entries; ++i) {
    const Rgb c = RgbOfDac(display.colours()[i]);
    // A WICColor is alpha, red, green, blue from the top byte down: red 255, green 85, blue 0
    // gives 0xFFFF5500.
    p.palette.push_back(0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b);
  }
  return p;
}

// Takes the colours from RenderFrame and packs them from four bytes a pixel to three: a frame 720
// wide has a stride of 2160.
Picture RgbPicture(const Display& display) {
  Frame frame;
  RenderFrame(display, frame);
  Picture p;
  p.width = frame.width;
  p.height = frame.height;
  p.stride = frame.width * 3;
  p.format = GUID_WICPixelFormat24bppBGR;
  p.pixels.resize(frame.pixels.size() * 3);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const uint32_t px = frame.pixels[i];
    // Blue comes first in memory in this format: 0x00AA5500 is stored as 00, 55, AA.
    p.pixels[i * 3 + 0] = static_cast<uint8_t>(px);
    p.pixels[i * 3 + 1] = static_cast<uint8_t>(px >> 8);
    p.pixels[i * 3 + 2] = static_cast<uint8_t>(px >> 16);
  }
  return p;
}

// Turns a failed COM result into a HostError; step tells which part of the encoding failed.
void Check(HRESULT hr, const std::filesystem::path& file, const char* step) {
  if (FAILED(hr)) {
    throw HostError("cannot write " + file.string() + ": " + step + ": " + SystemMessage(static_cast<DWORD>(hr)));
  }
}

}  // namespace

void WritePngScreenshot(const Display& display, const std::filesystem::path& file) {
  Picture picture = IsGraphics(display.mode()) ? IndexedPicture(display) : RgbPicture(display);
  // Declared before every ComRef, so it is destroyed after them: the interfaces must be released
  // before COM is shut down.
  ComScope com;
  ComRef<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory.put())),
        file, "no imaging component");
  // The image is made in memory and written through SafeOutput, so that a
  // failed write never destroys what stood at the path.
  ComRef<IStream> stream;
  // TRUE makes the stream own its memory and free it at the last release, so the handle fetched
  // below is not freed here.
  Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), file, "stream");
  ComRef<IWICBitmapEncoder> encoder;
  Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put()), file, "encoder");
  Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), file, "encoder");
  ComRef<IWICBitmapFrameEncode> frame;
  Check(encoder->CreateNewFrame(frame.put(), nullptr), file, "frame");
  Check(frame->Initialize(nullptr), file, "frame");
  Check(frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height)), file, "size");
  // SetPixelFormat writes back the format the encoder chose, hence the copy. A different one would
  // make WritePixels misread the bytes, so it is refused.
  WICPixelFormatGUID format = picture.format;
  Check(frame->SetPixelFormat(&format), file, "pixel format");
  if (format != picture.format) throw HostError("cannot write " + file.string() + ": pixel format not supported");
  if (!picture.palette.empty()) {
    // Only the indexed picture has one, and it must be set before the pixels are written.
    ComRef<IWICPalette> palette;
    Check(factory->CreatePalette(palette.put()), file, "palette");
    Check(palette->InitializeCustom(picture.palette.data(), static_cast<UINT>(picture.palette.size())), file,
          "palette");
    Check(frame->SetPalette(palette.get()), file, "palette");
  }
  Check(frame->WritePixels(static_cast<UINT>(picture.height), static_cast<UINT>(picture.stride),
                           static_cast<UINT>(picture.pixels.size()), picture.pixels.data()),
        file, "pixels");
  // The frame has to be committed before the encoder, which then completes the PNG in the stream.
  Check(frame->Commit(), file, "commit");
  Check(encoder->Commit(), file, "commit");
  STATSTG stat{};
  // The memory block can be larger than the PNG, so the length comes from the stream.
  // STATFLAG_NONAME spares a name that would have to be freed.
  Check(stream->Stat(&stat, STATFLAG_NONAME), file, "size");
  HGLOBAL memory = nullptr;
  Check(GetHGlobalFromStream(stream.get(), &memory), file, "memory");
  const void* bytes = GlobalLock(memory);
  if (!bytes) throw HostError("cannot write " + file.string() + ": " + SystemMessage(GetLastError()));
  // Copied out, so the memory can be unlocked before the file is written.
  const std::string png(static_cast<const char*>(bytes), static_cast<size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  try {
    // Callers get a HostError with the path here too, as from the steps above.
    WriteWholeFile(file, png);
  } catch (const OutputError& e) {
    throw HostError("cannot write " + file.string() + ": " + e.what());
  }
}

}  // namespace glimpt
