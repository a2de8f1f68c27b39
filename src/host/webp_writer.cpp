#include "host/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "display/scaler.h"
#include "host/host_error.h"

namespace glimpt {

namespace {

// Milliseconds since the recording began, to the nearest.
int64_t Milliseconds(int64_t ns) { return (ns + 500'000) / 1'000'000; }

// Browsers show frames of 10 ms and less for 100 ms.
constexpr int64_t kShortestDurationMs = 11;
// A frame's duration is a 24-bit count of milliseconds.
constexpr int64_t kLongestDurationMs = (1 << 24) - 1;

// Lossless effort, measured on the ten effects: quality 50 at method 1 makes
// some pictures up to 75 times smaller than the fastest setting, but costs
// up to four times as long for others that the fastest makes small already;
// trying the fastest first, and the other only above 512 bytes, keeps the
// files as small within 25 % (3-D Pillars: 60 %) at 40 % of the cost there.
constexpr float kQuickQuality = 0;
constexpr float kLosslessQuality = 50;
constexpr int kLosslessMethod = 1;
constexpr size_t kSmallEnoughBytes = 512;

using Pixels = std::vector<uint32_t>;

Pixels ScaledPicture(const Frame& picture) {
  Pixels out(static_cast<size_t>(kRecordingWidth) * kRecordingHeight);
  ScaleSharp(picture.pixels.data(), picture.width, picture.height, picture.width, out.data(), kRecordingWidth,
             kRecordingHeight, kRecordingWidth);
  return out;
}

// The rectangle where a and b differ, widened to even offsets as a frame's
// offsets must be; empty (w == 0) where they are the same.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
Rect ChangedRect(const Pixels& a, const Pixels& b) {
  int x0 = kRecordingWidth, y0 = kRecordingHeight, x1 = 0, y1 = 0;
  for (int y = 0; y < kRecordingHeight; ++y) {
    const uint32_t* pa = a.data() + static_cast<size_t>(y) * kRecordingWidth;
    const uint32_t* pb = b.data() + static_cast<size_t>(y) * kRecordingWidth;
    if (std::memcmp(pa, pb, kRecordingWidth * sizeof(uint32_t)) == 0) continue;
    int left = 0, right = kRecordingWidth;
    while (pa[left] == pb[left]) ++left;
    while (pa[right - 1] == pb[right - 1]) --right;
    x0 = std::min(x0, left);
    x1 = std::max(x1, right);
    y0 = std::min(y0, y);
    y1 = y + 1;
  }
  if (x1 <= x0) return {};
  x0 &= ~1;
  y0 &= ~1;
  return {x0, y0, x1 - x0, y1 - y0};
}

// A lossless WebP bitstream of the w x h ARGB pixels.
std::vector<uint8_t> EncodeLossless(uint32_t* pixels, int w, int h, int method, float quality) {
  WebPConfig config;
  WebPPicture frame;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&frame)) throw std::runtime_error("libwebp version mismatch");
  config.lossless = 1;
  config.quality = quality;
  config.method = method;
  config.exact = 0;  // the colour under a transparent pixel does not matter
  frame.use_argb = 1;
  frame.width = w;
  frame.height = h;
  frame.argb = pixels;  // borrowed for the call
  frame.argb_stride = w;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  frame.writer = WebPMemoryWrite;
  frame.custom_ptr = &writer;
  const int ok = WebPEncode(&config, &frame);
  const WebPEncodingError error = frame.error_code;
  std::vector<uint8_t> bitstream;
  if (ok) bitstream.assign(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  if (!ok) throw std::runtime_error(error == VP8_ENC_ERROR_OUT_OF_MEMORY ? "out of memory" : "libwebp cannot encode it");
  return bitstream;
}

}  // namespace

WebpAnimationWriter::WebpAnimationWriter(const std::filesystem::path& file) : file_(file) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Leave a core to the program; more than four gain little and crowd a desktop.
  const unsigned threads = std::clamp(cores - 1, 1u, 4u);
  queue_limit_ = 2 * threads;
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

WebpAnimationWriter::~WebpAnimationWriter() { StopWorkers(); }

void WebpAnimationWriter::StopWorkers() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void WebpAnimationWriter::Add(const Display&, const Frame& picture, int64_t at_ns) {
  const int64_t at_ms = Milliseconds(at_ns);
  if (pending_ && at_ms - pending_ms_ >= kShortestDurationMs) Submit(std::exchange(pending_, nullptr), pending_ms_);
  // A picture shown too briefly gives way to the next, from its own time on.
  if (!pending_) pending_ms_ = at_ms;
  pending_ = std::make_shared<const Frame>(picture);
}

void WebpAnimationWriter::Submit(std::shared_ptr<const Frame> picture, int64_t at_ms) {
  std::unique_lock lock(mutex_);
  // A bounded queue: the program waits for the encoders instead of piling up pictures.
  space_ready_.wait(lock, [this] { return queue_.size() < queue_limit_ || !error_.empty(); });
  if (!error_.empty()) throw HostError(error_);
  Encoded slot;
  slot.at_ms = at_ms;
  encoded_.push_back(std::move(slot));
  Job job;
  job.index = encoded_.size() - 1;
  job.picture = std::move(picture);
  job.previous = previous_;
  previous_ = job.scaled.get_future().share();
  queue_.push_back(std::move(job));
  lock.unlock();
  work_ready_.notify_one();
}

void WebpAnimationWriter::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    space_ready_.notify_one();
    Encoded out;
    std::string failure;
    try {
      Encode(job, out);
    } catch (const std::exception& e) {
      failure = e.what();
      // The next picture's worker waits for this one's scaled picture.
      try {
        job.scaled.set_exception(std::current_exception());
      } catch (const std::future_error&) {
      }
    }
    std::lock_guard lock(mutex_);
    if (!failure.empty()) {
      if (error_.empty()) error_ = "cannot write " + file_.path().string() + ": " + failure;
      space_ready_.notify_all();
      continue;
    }
    // encoded_ may grow (and move) under the lock only.
    Encoded& slot = encoded_[job.index];
    out.at_ms = slot.at_ms;
    slot = std::move(out);
  }
}

void WebpAnimationWriter::Encode(Job& job, Encoded& out) const {
  const Scaled scaled = std::make_shared<const Pixels>(ScaledPicture(*job.picture));
  job.scaled.set_value(scaled);
  const Pixels& picture = *scaled;
  Rect rect{0, 0, kRecordingWidth, kRecordingHeight};
  const bool first = !job.previous.valid();
  Scaled previous_scaled;
  if (!first) {
    // Scaled by the worker of the picture before (taken from the queue before this one).
    previous_scaled = job.previous.get();
    rect = ChangedRect(picture, *previous_scaled);
    if (rect.w == 0) {
      out.unchanged = true;
      return;
    }
  }
  // The rectangle, opaque where it changed and transparent where the picture before shows through.
  Pixels pixels(static_cast<size_t>(rect.w) * rect.h);
  for (int y = 0; y < rect.h; ++y) {
    const size_t row = static_cast<size_t>(rect.y + y) * kRecordingWidth + rect.x;
    for (int x = 0; x < rect.w; ++x) {
      const uint32_t p = picture[row + x];
      pixels[static_cast<size_t>(y) * rect.w + x] = !first && (*previous_scaled)[row + x] == p ? 0u : (p | 0xff000000u);
    }
  }
  // The fastest effort first; where that is not already small, the next
  // effort too, and the smaller of the two (it is much smaller for some
  // pictures, no smaller for others).
  out.bitstream = EncodeLossless(pixels.data(), rect.w, rect.h, 0, kQuickQuality);
  if (out.bitstream.size() > kSmallEnoughBytes) {
    std::vector<uint8_t> better = EncodeLossless(pixels.data(), rect.w, rect.h, kLosslessMethod, kLosslessQuality);
    if (better.size() < out.bitstream.size()) out.bitstream = std::move(better);
  }
  out.x = rect.x;
  out.y = rect.y;
  out.blend = !first;
}

void WebpAnimationWriter::Finish(int64_t end_ns) {
  if (pending_) Submit(std::exchange(pending_, nullptr), pending_ms_);
  StopWorkers();  // after the queue is done
  if (!error_.empty()) throw HostError(error_);
  const std::string name = file_.path().string();
  std::vector<const Encoded*> frames;
  for (const Encoded& e : encoded_) {
    if (!e.unchanged) frames.push_back(&e);
  }
  if (frames.empty()) throw HostError("cannot write " + name + ": nothing was recorded");
  WebPMux* mux = WebPMuxNew();
  if (!mux) throw HostError("cannot write " + name + ": out of memory");
  const auto fail = [&](const char* why) {
    WebPMuxDelete(mux);
    throw HostError("cannot write " + name + ": " + why);
  };
  const WebPMuxAnimParams params{0xff000000u, 0};  // black, looping for ever
  if (WebPMuxSetAnimationParams(mux, &params) != WEBP_MUX_OK ||
      WebPMuxSetCanvasSize(mux, kRecordingWidth, kRecordingHeight) != WEBP_MUX_OK) {
    fail("libwebpmux refused the canvas");
  }
  const int64_t end_ms = Milliseconds(end_ns);
  for (size_t i = 0; i < frames.size(); ++i) {
    const Encoded& e = *frames[i];
    const int64_t next_ms = i + 1 < frames.size() ? frames[i + 1]->at_ms : end_ms;
    // The last picture lasts at least a millisecond, even in a recording stopped where it began.
    int64_t duration = std::max<int64_t>(next_ms - e.at_ms, i + 1 < frames.size() ? 0 : 1);
    // A picture held longer than one frame can say is the same frame again
    // (blending it once more changes nothing).
    do {
      WebPMuxFrameInfo info{};
      info.bitstream.bytes = e.bitstream.data();
      info.bitstream.size = e.bitstream.size();
      info.id = WEBP_CHUNK_ANMF;
      info.x_offset = e.x;
      info.y_offset = e.y;
      info.duration = static_cast<int>(std::min(duration, kLongestDurationMs));
      info.dispose_method = WEBP_MUX_DISPOSE_NONE;
      info.blend_method = e.blend ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
      if (WebPMuxPushFrame(mux, &info, 0) != WEBP_MUX_OK) fail("libwebpmux refused a frame");
      duration -= info.duration;
    } while (duration > 0);
  }
  WebPData data;
  WebPDataInit(&data);
  if (WebPMuxAssemble(mux, &data) != WEBP_MUX_OK) fail("libwebpmux cannot put the frames together");
  WebPMuxDelete(mux);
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
