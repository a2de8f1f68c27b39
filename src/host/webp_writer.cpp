#include "host/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>
#include <string>

#include "display/scaler.h"
#include "host/host_error.h"

namespace glimpt {

namespace {

// Milliseconds since the recording began, to the nearest.
int64_t Milliseconds(int64_t ns) { return (ns + 500'000) / 1'000'000; }

}  // namespace

WebpAnimationWriter::WebpAnimationWriter(const std::filesystem::path& file)
    : file_(file), scaled_(static_cast<size_t>(kRecordingWidth) * kRecordingHeight) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) throw HostError("cannot record: libwebp version mismatch");
  options.anim_params.loop_count = 0;  // for ever
  options.anim_params.bgcolor = 0xff000000;
  // Key frames only at the start: the pictures change a little at a time.
  options.kmin = 0;
  options.kmax = 0;
  options.minimize_size = 0;
  options.allow_mixed = 0;
  encoder_ = WebPAnimEncoderNew(kRecordingWidth, kRecordingHeight, &options);
  if (!encoder_) throw HostError("cannot record to " + file.string() + ": out of memory");
}

WebpAnimationWriter::~WebpAnimationWriter() {
  if (encoder_) WebPAnimEncoderDelete(encoder_);
}

void WebpAnimationWriter::Fail() const {
  const char* why = WebPAnimEncoderGetError(encoder_);
  throw HostError("cannot write " + file_.path().string() + ": " + (why && *why ? why : "libwebp failed"));
}

void WebpAnimationWriter::Add(const Display&, const Frame& picture, int64_t at_ns) {
  const int64_t ms = Milliseconds(at_ns);
  if (ms > INT_MAX - 1) throw HostError("cannot write " + file_.path().string() + ": the recording is too long");
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw HostError("cannot record: libwebp version mismatch");
  config.lossless = 1;
  // Lossless effort: the pictures are few-coloured and compress well already.
  config.quality = 0;
  config.method = 0;
  config.exact = 1;
  ScaleSharp(picture.pixels.data(), picture.width, picture.height, picture.width, scaled_.data(), kRecordingWidth,
             kRecordingHeight, kRecordingWidth);
  for (uint32_t& p : scaled_) p |= 0xff000000u;
  WebPPicture frame;
  if (!WebPPictureInit(&frame)) throw HostError("cannot record: libwebp version mismatch");
  frame.use_argb = 1;
  frame.width = kRecordingWidth;
  frame.height = kRecordingHeight;
  frame.argb = scaled_.data();  // borrowed: the encoder copies it
  frame.argb_stride = kRecordingWidth;
  if (!WebPAnimEncoderAdd(encoder_, &frame, static_cast<int>(ms), &config)) Fail();
  last_ms_ = static_cast<int>(ms);
}

void WebpAnimationWriter::Finish(int64_t end_ns) {
  int64_t end_ms = Milliseconds(end_ns);
  // The last picture lasts at least a millisecond, even in a recording stopped where it began.
  if (end_ms <= last_ms_) end_ms = last_ms_ + 1;
  if (end_ms > INT_MAX) throw HostError("cannot write " + file_.path().string() + ": the recording is too long");
  if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(end_ms), nullptr)) Fail();
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder_, &data)) Fail();
  try {
    file_.Write(data.bytes, data.size);
    file_.Commit();
  } catch (...) {
    WebPDataClear(&data);
    throw;
  }
  WebPDataClear(&data);
}

}  // namespace glimpt
