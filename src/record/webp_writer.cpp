#include "record/webp_writer.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <utility>

#include "display/scaler.h"
#include "runner/host_error.h"
#include "record/webp_container.h"
#include "record/webp_lossless.h"

namespace glimpt {

namespace {

// Milliseconds since the recording began, to the nearest.
int64_t Milliseconds(int64_t ns) { return (ns + 500'000) / 1'000'000; }

// Browsers and ffmpeg show frames of 10 ms and less for 100 ms.
constexpr int64_t kShortestDurationMs = 11;

// Changes in more rectangles than this are scaled as their bounds.
constexpr size_t kMostParts = 512;

// Where a and b overlap (empty where they do not).
PixelRect Intersection(PixelRect a, PixelRect b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}
using Pixels = std::vector<uint32_t>;

// The box where a and b (rows `width` pixels long) differ inside area,
// widened to even offsets (a frame's offsets must be even, and the area
// starts at even ones); empty where they are the same.
PixelRect ChangedRect(const uint32_t* a, const uint32_t* b, int width, PixelRect area) {
  int x0 = area.x + area.w, y0 = area.y + area.h, x1 = area.x, y1 = area.y;
  for (int y = area.y; y < area.y + area.h; ++y) {
    const uint32_t* pa = a + static_cast<size_t>(y) * width;
    const uint32_t* pb = b + static_cast<size_t>(y) * width;
    int left = area.x, right = area.x + area.w;
    while (left < right && pa[left] == pb[left]) ++left;
    if (left == right) continue;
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

}  // namespace

WebpAnimationWriter::WebpAnimationWriter(const std::filesystem::path& file)
    : file_(file, RecordingFile::Layout::SizesInHeader) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Leave a core to the program; more than four gain little and crowd a desktop.
  const unsigned threads = std::clamp(cores - 1, 1u, 4u);
  queue_limit_ = 2 * threads;
  // Frames done wait for the one before them: a bounded number of them.
  in_flight_limit_ = 4 * threads;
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

void WebpAnimationWriter::Add(const Display&, const Frame& picture, const FrameChanges& changes,
                              int64_t at_ns) {
  PixelRect changed = changes.bounds;
  const int64_t at_ms = Milliseconds(at_ns);
  if (have_pending_ && at_ms - pending_ms_ >= kShortestDurationMs) SubmitPending();
  // A picture shown too briefly gives way to the next, from its own time on.
  if (!have_pending_) pending_ms_ = at_ms;
  have_pending_ = true;
  const bool new_size = latest_.empty() || picture.width != scaler_width_ || picture.height != scaler_height_;
  if (new_size) {
    scaler_.Configure(picture.width, picture.height, kRecordingWidth, kRecordingHeight);
    scaler_width_ = picture.width;
    scaler_height_ = picture.height;
    latest_.resize(static_cast<size_t>(kRecordingWidth) * kRecordingHeight);
    changed = {0, 0, picture.width, picture.height};
  }
  // Each changed rectangle is scaled by itself: changes far apart need not
  // bring the picture between them along.
  const PixelRect whole{0, 0, picture.width, picture.height};
  const std::span<const PixelRect> parts = new_size ? std::span(&whole, 1) : std::span(changes.rects);
  if (pending_parts_.size() + parts.size() > kMostParts) {
    // As one rectangle around them all, rather than very many small ones.
    const PixelRect scaled =
        scaler_.Scale(picture.pixels.data(), picture.width, latest_.data(), kRecordingWidth, changed);
    pending_area_ = UnionOf(pending_area_, scaled);
    pending_parts_.assign(1, pending_area_);
    return;
  }
  for (const PixelRect& part : parts) {
    const PixelRect scaled =
        scaler_.Scale(picture.pixels.data(), picture.width, latest_.data(), kRecordingWidth, part);
    if (scaled.empty()) continue;
    pending_area_ = UnionOf(pending_area_, scaled);
    pending_parts_.push_back(scaled);
  }
}

void WebpAnimationWriter::SubmitPending() {
  have_pending_ = false;
  const bool first = !have_queued_;
  std::vector<PixelRect> parts = std::move(pending_parts_);
  pending_parts_.clear();
  pending_area_ = {};
  if (first) parts.assign(1, PixelRect{0, 0, kRecordingWidth, kRecordingHeight});
  if (parts.empty()) return;
  // The worker gets the parts that may have changed, now and before; here
  // are only copies, to keep the program's own thread free. Parts may
  // overlap: all are copied before any of the picture queued is brought up.
  size_t count = 0;
  for (const PixelRect& part : parts) count += static_cast<size_t>(part.w) * part.h;
  Job job;
  job.first = first;
  if (!first && count > latest_.size() / 2) {
    // Most of the picture: one copy of it all, and the one queued before
    // stays as it is for the jobs that compare with it.
    job.whole_before = std::move(queued_);
    queued_ = std::make_shared<Pixels>(latest_);
    job.whole_now = queued_;
    queued_shared_ = true;
    job.parts = std::move(parts);
  } else {
    CopyParts(first, parts, job, count);
  }
  have_queued_ = true;
  Queue(std::move(job), first);
}

void WebpAnimationWriter::CopyParts(bool first, std::vector<PixelRect>& parts, Job& job, size_t count) {
  job.now.reset(new uint32_t[count]);
  if (!first) job.before.reset(new uint32_t[count]);
  // The picture queued is brought up in place, unless jobs may read it.
  if (!queued_) queued_ = std::make_shared<Pixels>(latest_.size());
  if (queued_shared_) queued_ = std::make_shared<Pixels>(*queued_);
  queued_shared_ = false;
  Pixels& queued = *queued_;
  size_t at = 0;
  for (const PixelRect& part : parts) {
    const size_t row_bytes = static_cast<size_t>(part.w) * sizeof(uint32_t);
    for (int y = 0; y < part.h; ++y, at += part.w) {
      const size_t row = static_cast<size_t>(part.y + y) * kRecordingWidth + part.x;
      std::memcpy(job.now.get() + at, latest_.data() + row, row_bytes);
      if (!first) std::memcpy(job.before.get() + at, queued.data() + row, row_bytes);
    }
  }
  for (const PixelRect& part : parts) {
    const size_t row_bytes = static_cast<size_t>(part.w) * sizeof(uint32_t);
    for (int y = 0; y < part.h; ++y) {
      const size_t row = static_cast<size_t>(part.y + y) * kRecordingWidth + part.x;
      std::memcpy(queued.data() + row, latest_.data() + row, row_bytes);
    }
  }
  job.parts = std::move(parts);
}

void WebpAnimationWriter::Queue(Job job, bool first) {
  std::unique_lock lock(mutex_);
  // A bounded queue: the program waits for the encoders instead of piling up pictures.
  for (;;) {
    if (!error_.empty()) throw HostError(error_);
    TakeDone(lock);
    if (queue_.size() < queue_limit_ && encoded_.size() < in_flight_limit_) break;
    space_ready_.wait(lock);
  }
  Encoded slot;
  slot.at_ms = pending_ms_;
  slot.blend = !first;
  encoded_.push_back(std::move(slot));
  job.index = next_index_++;
  queue_.push_back(std::move(job));
  lock.unlock();
  work_ready_.notify_one();
}

void WebpAnimationWriter::TakeDone(std::unique_lock<std::mutex>& lock) {
  while (!encoded_.empty() && encoded_.front().done && error_.empty()) {
    Encoded frame = std::move(encoded_.front());
    encoded_.pop_front();
    ++first_index_;
    lock.unlock();
    Take(std::move(frame));
    lock.lock();
  }
}

void WebpAnimationWriter::Take(Encoded frame) {
  if (frame.unchanged || full_) return;
  if (have_held_) {
    const int64_t duration = frame.at_ms - held_.at_ms;
    // The held frame and this one must fit in the file (a WebP file holds
    // 4 GiB): else the held frame lasts to the end.
    const uint64_t repeats = static_cast<uint64_t>((duration + kLongestFrameMs - 1) / kLongestFrameMs);
    const uint64_t header = chunks_ == 0 ? kAnimationHeaderBytes : 0;
    if (file_bytes_ + header + repeats * FrameChunkBytes(held_.bitstream.size()) +
            FrameChunkBytes(frame.bitstream.size()) > kMostWebpFileBytes) {
      full_ = true;
      return;
    }
    PutFrame(held_, duration);
  }
  held_ = std::move(frame);
  have_held_ = true;
}

void WebpAnimationWriter::PutFrame(const Encoded& frame, int64_t duration_ms) {
  // A picture held longer than one frame can say is the same frame again
  // (blending it once more changes nothing).
  do {
    const int64_t part = std::min(duration_ms, kLongestFrameMs);
    if (file_bytes_ + (chunks_ == 0 ? kAnimationHeaderBytes : 0) + FrameChunkBytes(frame.bitstream.size()) >
        kMostWebpFileBytes) {
      return;
    }
    PutChunk(frame, part);
    duration_ms -= part;
  } while (duration_ms > 0);
}

void WebpAnimationWriter::PutChunk(const Encoded& frame, int64_t duration_ms) {
  ++chunks_;
  if (chunks_ == 1) {
    first_ = frame;
    first_duration_ms_ = duration_ms;
    file_bytes_ = kAnimationHeaderBytes + FrameChunkBytes(frame.bitstream.size());
    return;
  }
  if (chunks_ == 2) {
    // The header's file size is written again at the end.
    const auto header = AnimationHeader(kRecordingWidth, kRecordingHeight, 0);
    file_.Write(header.data(), header.size());
    WriteChunk(first_, first_duration_ms_);
    first_ = Encoded{};
  }
  WriteChunk(frame, duration_ms);
  file_bytes_ = file_.size();
}

void WebpAnimationWriter::WriteChunk(const Encoded& frame, int64_t duration_ms) {
  AnimationFrame info;
  info.x = frame.x;
  info.y = frame.y;
  info.width = frame.w;
  info.height = frame.h;
  info.duration_ms = duration_ms;
  info.blend = frame.blend;
  const auto header = FrameChunkHeader(info, frame.bitstream.size());
  file_.Write(header.data(), header.size());
  file_.Write(frame.bitstream.data() + kStillHeaderBytes, frame.bitstream.size() - kStillHeaderBytes);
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
    }
    {
      std::lock_guard lock(mutex_);
      if (!failure.empty()) {
        if (error_.empty()) error_ = "cannot write " + file_.path().string() + ": " + failure;
      } else {
        // encoded_ changes under the lock only.
        Encoded& slot = encoded_[job.index - first_index_];
        slot.bitstream = std::move(out.bitstream);
        slot.x = out.x;
        slot.y = out.y;
        slot.w = out.w;
        slot.h = out.h;
        slot.unchanged = out.unchanged;
        slot.done = true;
      }
    }
    space_ready_.notify_one();
  }
}

void WebpAnimationWriter::Encode(const Job& job, Encoded& out) {
  // The box of the pixels that changed, at even offsets.
  // Each part's pixels now and before: in the job's copies, rows part.w
  // apart, or in the whole pictures.
  const bool whole = job.whole_now != nullptr;
  const size_t stride_of_whole = kRecordingWidth;
  const auto now_of = [&](const PixelRect& part, size_t at) {
    return whole ? job.whole_now->data() + static_cast<size_t>(part.y) * stride_of_whole + part.x : job.now.get() + at;
  };
  const auto before_of = [&](const PixelRect& part, size_t at) {
    return whole ? job.whole_before->data() + static_cast<size_t>(part.y) * stride_of_whole + part.x
                 : job.before.get() + at;
  };
  const auto stride_of = [&](const PixelRect& part) { return whole ? stride_of_whole : static_cast<size_t>(part.w); };
  PixelRect rect;
  size_t at = 0;
  for (const PixelRect& part : job.parts) {
    PixelRect changed{0, 0, part.w, part.h};
    if (!job.first) {
      changed = ChangedRect(now_of(part, at), before_of(part, at), static_cast<int>(stride_of(part)), changed);
    }
    if (!changed.empty()) rect = UnionOf(rect, PixelRect{part.x + changed.x, part.y + changed.y, changed.w, changed.h});
    at += static_cast<size_t>(part.w) * part.h;
  }
  if (rect.empty()) {
    out.unchanged = true;  // the same picture, once scaled: the one before goes on
    return;
  }
  rect.w += rect.x & 1;
  rect.h += rect.y & 1;
  rect.x &= ~1;
  rect.y &= ~1;
  // The rectangle, opaque where it changed and transparent where the picture before shows through.
  Pixels pixels(static_cast<size_t>(rect.w) * rect.h, 0u);
  at = 0;
  for (const PixelRect& part : job.parts) {
    const PixelRect inside = Intersection(part, rect);
    for (int y = inside.y; y < inside.y + inside.h; ++y) {
      const size_t from = static_cast<size_t>(y - part.y) * stride_of(part) + (inside.x - part.x);
      const uint32_t* now = now_of(part, at) + from;
      uint32_t* dst = pixels.data() + static_cast<size_t>(y - rect.y) * rect.w + (inside.x - rect.x);
      if (job.first) {
        for (int x = 0; x < inside.w; ++x) dst[x] = now[x] | 0xff000000u;
      } else {
        const uint32_t* before = before_of(part, at) + from;
        for (int x = 0; x < inside.w; ++x) {
          if (now[x] != before[x]) dst[x] = now[x] | 0xff000000u;
        }
      }
    }
    at += static_cast<size_t>(part.w) * part.h;
  }
  EncodeQuickLossless(pixels.data(), rect.w, rect.h, rect.w, out.bitstream);
  out.x = rect.x;
  out.y = rect.y;
  out.w = rect.w;
  out.h = rect.h;
}

void WebpAnimationWriter::Finish(int64_t end_ns) {
  const int64_t end_ms = Milliseconds(end_ns);
  // A last picture shown too briefly is left out, unless it is the only one.
  if (have_pending_ && (end_ms - pending_ms_ >= kShortestDurationMs || !have_queued_)) SubmitPending();
  StopWorkers();  // after the queue is done
  std::unique_lock lock(mutex_);
  TakeDone(lock);
  if (!error_.empty()) throw HostError(error_);
  lock.unlock();
  const std::string name = file_.path().string();
  if (!have_held_) throw HostError("cannot write " + name + ": nothing was recorded");
  PutFrame(held_, std::max(end_ms - held_.at_ms, kShortestDurationMs));
  held_ = Encoded{};
  if (chunks_ == 1) {
    // One picture: a still WebP, as it was encoded.
    file_.Write(first_.bitstream.data(), first_.bitstream.size());
  } else {
    const auto header = AnimationHeader(kRecordingWidth, kRecordingHeight, file_.size());
    file_.Rewrite(0, header.data(), header.size());
  }
  file_.Commit();
}

}  // namespace glimpt
