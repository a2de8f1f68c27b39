#include "record/gif_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "record/gif_lzw.h"
#include "runner/host_error.h"

namespace glimpt {

namespace {

// Hundredths of a second since the recording began, to the nearest.
int64_t Hundredths(int64_t ns) { return (ns + 5'000'000) / 10'000'000; }

// Browsers show shorter delays as a tenth of a second.
constexpr int64_t kShortestDelayCs = 2;
// A GIF delay is a 16-bit count.
constexpr int64_t kLongestDelayCs = 65535;

}  // namespace

namespace {

bool SameColours(const std::vector<GifColorType>& a, const std::vector<GifColorType>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(GifColorType)) == 0;
}

}  // namespace

GifAnimationWriter::GifAnimationWriter(const std::filesystem::path& file)
    : file_(file, RecordingFile::Layout::InOrder) {
  int error = 0;
  gif_ = EGifOpen(this, &GifAnimationWriter::WriteBytes, &error);
  if (!gif_) Fail(error);
  EGifSetGifVersion(gif_, true);
  Check(EGifPutScreenDesc(gif_, kRecordingWidth, kRecordingHeight, 8, 0, nullptr));
  // Loops for ever.
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoopForEver[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
  Check(EGifPutExtensionBlock(gif_, 11, kNetscape));
  Check(EGifPutExtensionBlock(gif_, 3, kLoopForEver));
  Check(EGifPutExtensionTrailer(gif_));
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Leave a core to the program; more than four gain little and crowd a desktop.
  const unsigned threads = std::clamp(cores - 1, 1u, 4u);
  queue_limit_ = 2 * threads;
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

void GifAnimationWriter::StopWorkers() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void GifAnimationWriter::Work() {
  GifLzwCoder lzw;
  for (;;) {
    std::shared_ptr<Coded> frame;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
    int min_bits = 2;
    while ((size_t{1} << min_bits) < frame->colours.size()) ++min_bits;
    bool failed = false;
    std::vector<uint8_t> blocks;
    if (frame->transparent >= 0) {
      // Unchanged pixels are all one index: long runs, quick to code and small.
      const auto t = static_cast<uint8_t>(frame->transparent);
      uint8_t* now = frame->indices.get();
      const uint8_t* before = frame->before.get();
      const size_t count = static_cast<size_t>(frame->w) * frame->h;
      for (size_t i = 0; i < count; ++i) now[i] = now[i] == before[i] ? t : now[i];
      frame->before.reset();
    }
    try {
      lzw.Encode(frame->indices.get(), frame->w, frame->h, static_cast<size_t>(frame->w), min_bits);
      blocks = lzw.bytes();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    {
      std::lock_guard lock(mutex_);
      frame->blocks = std::move(blocks);
      frame->failed = failed;
      frame->indices.reset();
      frame->done = true;
    }
    coded_.notify_all();
  }
}

GifAnimationWriter::~GifAnimationWriter() {
  StopWorkers();
  if (gif_) {
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
}

int GifAnimationWriter::WriteBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* self = static_cast<GifAnimationWriter*>(gif->UserData);
  // giflib writes a few bytes at a time: they go to the file a megabyte at once.
  constexpr size_t kOutputBytes = 1 << 20;
  try {
    self->output_.insert(self->output_.end(), bytes, bytes + count);
    if (self->output_.size() >= kOutputBytes) self->FlushOutput();
  } catch (const std::bad_alloc&) {
    self->write_error_ = std::make_exception_ptr(
        HostError("cannot write " + self->file_.path().string() + ": out of memory"));
    return 0;
  } catch (...) {
    // Nothing may pass through giflib: giflib reports a write error, and Fail() throws this.
    self->write_error_ = std::current_exception();
    return 0;
  }
  return count;
}

void GifAnimationWriter::FlushOutput() {
  if (output_.empty()) return;
  file_.Write(output_.data(), output_.size());
  output_.clear();
}

void GifAnimationWriter::Fail(int gif_error) const {
  if (write_error_) std::rethrow_exception(write_error_);
  const char* why = GifErrorString(gif_error);
  throw HostError("cannot write " + file_.path().string() + ": " + (why ? why : "giflib failed"));
}

void GifAnimationWriter::Check(int result) const {
  if (result != GIF_OK) Fail(gif_ ? gif_->Error : 0);
}

namespace {

// dst[x] = src[x / 2] for x0 <= x < x1: eight source pixels at a time, each
// byte spread to two (the first pixel in the lowest bits).
static_assert(std::endian::native == std::endian::little);
void DoubleColumns(const uint8_t* src, uint8_t* dst, int x0, int x1) {
  int x = x0;
  if ((x & 1) && x < x1) {
    dst[x] = src[x >> 1];
    ++x;
  }
  const auto spread = [](uint64_t four) {
    four = (four | (four << 16)) & 0x0000ffff0000ffffull;
    four = (four | (four << 8)) & 0x00ff00ff00ff00ffull;
    return four | (four << 8);
  };
  for (; x + 16 <= x1; x += 16) {
    uint32_t halves[2];
    std::memcpy(halves, src + (x >> 1), sizeof halves);
    const uint64_t pair[2] = {spread(halves[0]), spread(halves[1])};
    std::memcpy(dst + x, pair, sizeof pair);
  }
  for (; x < x1; ++x) dst[x] = src[x >> 1];
}

}  // namespace

void GifAnimationWriter::Index(const Display& display, const Frame& picture, const FrameChanges& changed,
                               Indexed& out) {
  // The palette of the mode, each colour once (a GIF palette has 2^n entries);
  // found again only when the screen's colours change.
  const std::array<uint32_t, 256> table = XrgbColours(display.colours());
  const int entries = std::max(2, display.info().attribute_count);
  if (table != table_ || entries != entries_) {
    table_ = table;
    entries_ = entries;
    palette_.clear();
    for (int i = 0; i < entries; ++i) {
      if (std::find(palette_.begin(), palette_.end(), table[i]) == palette_.end()) palette_.push_back(table[i]);
    }
    size_t size = 2;
    while (size < palette_.size()) size *= 2;
    colours_.assign(size, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette_.size(); ++i) {
      colours_[i] = GifColorType{static_cast<GifByteType>(palette_[i] >> 16),
                                 static_cast<GifByteType>(palette_[i] >> 8), static_cast<GifByteType>(palette_[i])};
    }
  }
  const std::vector<uint32_t>& palette = palette_;
  // With the same palette and size, only the parts that changed are indexed again.
  const bool whole = !SameColours(colours_, out.colours) || picture.width != native_width_ ||
                     picture.height != native_height_ || out.pixels.empty();
  const PixelRect all{0, 0, picture.width, picture.height};
  const std::span<const PixelRect> parts = whole ? std::span<const PixelRect>(&all, 1) : std::span(changed.rects);
  if (parts.empty()) return;
  if (whole) out.colours = colours_;
  out.used = palette.size();
  native_width_ = picture.width;
  native_height_ = picture.height;
  // The picture at its own size as indices: a small open hash from colour to index.
  constexpr size_t kSlots = 1024;
  std::array<uint32_t, kSlots> keys;
  std::array<int16_t, kSlots> values;
  values.fill(-1);
  const auto slot_of = [&](uint32_t c) {
    size_t h = (c * 2654435761u) >> 22;
    while (values[h] >= 0 && keys[h] != c) h = (h + 1) % kSlots;
    return h;
  };
  for (size_t i = 0; i < palette.size(); ++i) {
    const size_t h = slot_of(palette[i]);
    keys[h] = palette[i];
    values[h] = static_cast<int16_t>(i);
  }
  native_.resize(picture.pixels.size());
  // Nearest neighbour: each output pixel takes the source pixel under its centre.
  const auto source_index = [](int i, int source_count, int count) {
    return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * source_count / (2 * static_cast<int64_t>(count)));
  };
  columns_.resize(kRecordingWidth);
  for (int x = 0; x < kRecordingWidth; ++x) columns_[x] = source_index(x, picture.width, kRecordingWidth);
  rows_.resize(kRecordingHeight);
  for (int y = 0; y < kRecordingHeight; ++y) rows_[y] = source_index(y, picture.height, kRecordingHeight);
  out.pixels.resize(static_cast<size_t>(kRecordingWidth) * kRecordingHeight);
  uint32_t last_colour = palette[0];
  uint8_t last_index = 0;
  for (const PixelRect& part : parts) {
    for (int y = part.y; y < part.y + part.h; ++y) {
      const size_t row = static_cast<size_t>(y) * picture.width;
      for (int x = part.x; x < part.x + part.w; ++x) {
        const uint32_t c = picture.pixels[row + x];
        if (c != last_colour) {
          // Every pixel drawn is a palette colour; anything else would be drawn as the first.
          const int16_t v = values[slot_of(c)];
          last_index = v < 0 ? 0 : static_cast<uint8_t>(v);
          last_colour = c;
        }
        native_[row + x] = last_index;
      }
    }
    // The output columns and rows whose source pixels are in the part (both in order).
    const int x0 = static_cast<int>(std::lower_bound(columns_.begin(), columns_.end(), part.x) - columns_.begin());
    const int x1 = static_cast<int>(std::lower_bound(columns_.begin(), columns_.end(), part.x + part.w) - columns_.begin());
    const int y0 = static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), part.y) - rows_.begin());
    const int y1 = static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), part.y + part.h) - rows_.begin());
    if (x1 <= x0 || y1 <= y0) continue;
    dirty_ = UnionOf(dirty_, PixelRect{x0, y0, x1 - x0, y1 - y0});
    for (int y = y0; y < y1; ++y) {
      uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * kRecordingWidth;
      if (y > y0 && rows_[y] == rows_[y - 1]) {
        // A row taller than one output row: the one above again.
        std::memcpy(dst + x0, dst - kRecordingWidth + x0, static_cast<size_t>(x1 - x0));
        continue;
      }
      const uint8_t* src = native_.data() + static_cast<size_t>(rows_[y]) * static_cast<size_t>(picture.width);
      if (picture.width == kRecordingWidth) {
        std::memcpy(dst + x0, src + x0, static_cast<size_t>(x1 - x0));
      } else if (2 * picture.width == kRecordingWidth) {
        DoubleColumns(src, dst, x0, x1);
      } else {
        for (int x = x0; x < x1; ++x) dst[x] = src[columns_[x]];
      }
    }
  }
}

void GifAnimationWriter::Add(const Display& display, const Frame& picture, const FrameChanges& changed,
                             int64_t at_ns) {
  const int64_t at_cs = Hundredths(at_ns);
  if (have_pending_ && at_cs - pending_cs_ >= kShortestDelayCs) {
    WritePending(at_cs - pending_cs_);
    have_pending_ = false;
  }
  // A picture shown too briefly is replaced by the next from the same time on.
  Index(display, picture, changed, latest_);
  if (!have_pending_) pending_cs_ = at_cs;
  have_pending_ = true;
}

void GifAnimationWriter::Finish(int64_t end_ns) {
  const int64_t left_cs = Hundredths(end_ns) - pending_cs_;
  if (have_pending_ && (left_cs >= kShortestDelayCs || !have_written_)) {
    WritePending(std::max(kShortestDelayCs, left_cs));
  } else if (have_pending_ && left_cs > 0) {
    // A last picture shown too briefly is left out: the frame before lasts to the end.
    bool one_more = false;
    {
      std::lock_guard lock(mutex_);
      Coded& last = *order_.back();
      if (last.delay_cs + left_cs <= kLongestDelayCs) {
        last.delay_cs += left_cs;
      } else {
        // More than the last frame can say: one more frame that changes nothing.
        last.delay_cs -= kShortestDelayCs - left_cs;
        one_more = true;
      }
    }
    if (one_more) WriteImage(0, 0, 1, 1, kShortestDelayCs, written_);
  }
  have_pending_ = false;
  WriteCoded(true);
  int error = 0;
  GifFileType* gif = gif_;
  gif_ = nullptr;
  if (EGifCloseFile(gif, &error) != GIF_OK) Fail(error);
  FlushOutput();
  file_.Commit();
}

void GifAnimationWriter::WritePending(int64_t delay_cs) {
  int x0 = 0, y0 = 0, x1 = kRecordingWidth, y1 = kRecordingHeight;
  const bool same_colours = have_written_ && SameColours(latest_.colours, written_.colours);
  if (same_colours) {
    // Only the rectangle that changed; at least one pixel, for the delay.
    // (Within the part indexed again since the last frame: the rest is as it was.)
    x0 = kRecordingWidth, y0 = kRecordingHeight, x1 = 0, y1 = 0;
    const PixelRect dirty = dirty_;
    for (int y = dirty.y; y < dirty.y + dirty.h; ++y) {
      const uint8_t* a = latest_.pixels.data() + static_cast<size_t>(y) * kRecordingWidth;
      const uint8_t* b = written_.pixels.data() + static_cast<size_t>(y) * kRecordingWidth;
      if (std::memcmp(a + dirty.x, b + dirty.x, static_cast<size_t>(dirty.w)) == 0) continue;
      int left = dirty.x, right = dirty.x + dirty.w;
      while (a[left] == b[left]) ++left;
      while (a[right - 1] == b[right - 1]) --right;
      x0 = std::min(x0, left);
      x1 = std::max(x1, right);
      y0 = std::min(y0, y);
      y1 = y + 1;
    }
    if (x1 <= x0) x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  }
  dirty_ = {};
  // A delay too long for one frame continues in one-pixel frames that change nothing.
  const int64_t first = std::min(delay_cs, kLongestDelayCs);
  WriteImage(x0, y0, x1 - x0, y1 - y0, first, latest_, have_written_ && same_colours ? &written_ : nullptr);
  written_.colours = latest_.colours;
  written_.pixels.resize(latest_.pixels.size());
  for (int y = y0; y < y1; ++y) {
    const size_t row = static_cast<size_t>(y) * kRecordingWidth + x0;
    std::memcpy(written_.pixels.data() + row, latest_.pixels.data() + row, static_cast<size_t>(x1 - x0));
  }
  have_written_ = true;
  for (int64_t left = delay_cs - first; left > 0; left -= kLongestDelayCs) {
    WriteImage(0, 0, 1, 1, std::min(left, kLongestDelayCs), written_);
  }
}

void GifAnimationWriter::WriteImage(int x, int y, int w, int h, int64_t delay_cs, const Indexed& picture,
                                    const Indexed* unchanged) {
  auto frame = std::make_shared<Coded>();
  frame->x = x;
  frame->y = y;
  frame->w = w;
  frame->h = h;
  frame->delay_cs = delay_cs;
  frame->colours = picture.colours;
  if (unchanged) {
    // The first index past the palette; a full table is doubled for it (up to 256).
    if (picture.used < frame->colours.size()) {
      frame->transparent = static_cast<int>(picture.used);
    } else if (frame->colours.size() < 256) {
      frame->transparent = static_cast<int>(frame->colours.size());
      frame->colours.resize(2 * frame->colours.size(), GifColorType{0, 0, 0});
    }
  }
  // The rectangle now and, for the transparent pixels, before; a coder compares them.
  const size_t count = static_cast<size_t>(w) * h;
  frame->indices.reset(new uint8_t[count]);
  if (frame->transparent >= 0) frame->before.reset(new uint8_t[count]);
  for (int row = 0; row < h; ++row) {
    const size_t at = static_cast<size_t>(y + row) * kRecordingWidth + x;
    const size_t to = static_cast<size_t>(row) * w;
    std::memcpy(frame->indices.get() + to, picture.pixels.data() + at, static_cast<size_t>(w));
    if (frame->transparent >= 0) std::memcpy(frame->before.get() + to, unchanged->pixels.data() + at, static_cast<size_t>(w));
  }
  {
    std::lock_guard lock(mutex_);
    order_.push_back(frame);
    queue_.push_back(std::move(frame));
  }
  work_ready_.notify_one();
  WriteCoded(false);
}

void GifAnimationWriter::WriteCoded(bool all) {
  for (;;) {
    std::shared_ptr<Coded> frame;
    {
      std::unique_lock lock(mutex_);
      // A bounded number of frames on the way: the program waits for the
      // coders. The last one stays until the end or the next one: its delay
      // may yet grow.
      const bool wait = all ? !order_.empty() : order_.size() > queue_limit_;
      if (wait) coded_.wait(lock, [this] { return order_.front()->done; });
      if (order_.empty() || !order_.front()->done || (!all && order_.size() == 1)) return;
      frame = std::move(order_.front());
      order_.pop_front();
    }
    PutFrame(*frame);
  }
}

void GifAnimationWriter::PutFrame(const Coded& frame) {
  if (frame.failed) throw HostError("cannot write " + file_.path().string() + ": out of memory");
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(frame.delay_cs);
  control.TransparentColor = frame.transparent >= 0 ? frame.transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension));
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(frame.colours.size()), frame.colours.data());
  if (!map) throw HostError("cannot write " + file_.path().string() + ": out of memory");
  const int result = EGifPutImageDesc(gif_, frame.x, frame.y, frame.w, frame.h, false, map);
  GifFreeMapObject(map);
  Check(result);
  // giflib has written the code size; the codes are ours (its own coder
  // looks every pixel up in a hash table, most of a recording's cost).
  const std::vector<uint8_t>& blocks = frame.blocks;
  for (size_t at = 0; at < blocks.size(); at += blocks[at] + 1u) Check(EGifPutCodeNext(gif_, blocks.data() + at));
  Check(EGifPutCodeNext(gif_, nullptr));
}

}  // namespace glimpt
