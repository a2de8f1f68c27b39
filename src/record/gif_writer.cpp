#include "record/gif_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <span>
#include <string>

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

// GIF's variable-length LZW, as giflib's encoder does it (a clear code first
// and when the table is full, codes one bit wider once the next free code
// needs it), packed into sub-blocks of at most 255 bytes each led by its size.
class LzwBlocks {
 public:
  // Codes pixels of min_bits bits (2 to 8) from rows w pixels long, stride apart.
  void Encode(const uint8_t* pixels, int w, int h, size_t stride, int min_bits) {
    bytes_.clear();
    block_start_ = 0;
    acc_ = 0;
    used_ = 0;
    recording_ = false;
    const uint32_t alphabet = 1u << min_bits;
    const uint32_t clear = alphabet, eoi = alphabet + 1;
    // The table from (prefix code, pixel) to code: for few colours a direct
    // one, each entry stamped with the table's generation (a new stamp empties
    // it at once); for many an open hash, small enough to stay in the
    // first-level cache and to empty at each clear code.
    const bool direct = min_bits <= kMostDirectBits;
    if (direct) direct_.resize(static_cast<size_t>(kCodes) << min_bits);
    const auto reset = [&]() {
      if (direct) {
        if (++stamp_ == (1u << 20)) {
          std::fill(direct_.begin(), direct_.end(), 0u);
          stamp_ = 1;
        }
      } else {
        std::fill(std::begin(hash_), std::end(hash_), kEmpty);
      }
      bits_ = min_bits + 1;
      limit_ = 1u << bits_;
      next_ = eoi + 1;
    };
    // The strings of one pixel repeated, p, pp, ppp..., have their codes in
    // runs_[p] (as long as the table holds them): a run in the picture
    // (transparent pixels, a filled area) is followed without a lookup for
    // each pixel. The codes are the ones the lookups would find.
    for (uint32_t p = 0; p < alphabet; ++p) runs_[p].assign(1, static_cast<uint16_t>(p));
    const auto reset_runs = [&]() {
      for (uint32_t p = 0; p < alphabet; ++p) {
        if (runs_[p].size() > 1) runs_[p].resize(1);
      }
    };
    reset();
    Put(clear);
    bool first = true;
    uint32_t current = 0;
    uint32_t run_pixel = 0;  // current is run_pixel repeated run_length times, when run_length > 0
    size_t run_length = 0;
    // Rows come in blocks. A block the same as the next is coded from a clear
    // code and its string ended with it; the next, starting from a clear code
    // too, then has the same codes, written again without a lookup (a picture
    // of the same rows, as one of upright stripes, is coded once a block).
    const int block_rows = std::max(1, kBlockPixels / w);
    const auto same_rows = [&](int a, int b, int rows) {
      for (int r = 0; r < rows; ++r) {
        if (std::memcmp(pixels + static_cast<size_t>(a + r) * stride, pixels + static_cast<size_t>(b + r) * stride,
                        static_cast<size_t>(w)) != 0) {
          return false;
        }
      }
      return true;
    };
    bool ended = false;     // the string before was ended with its block
    int recorded_rows = 0;  // the rows of the block before, when its codes are in recorded_
    int record_until = -1;  // the row after the block being recorded
    for (int y = 0; y < h; ++y) {
      if (y % block_rows == 0) {
        const int rows = std::min(block_rows, h - y);
        if (ended && recorded_rows == rows && same_rows(y - block_rows, y, rows)) {
          Put(clear);
          for (const uint32_t code : recorded_) PutBits(code & 0xfffu, static_cast<int>(code >> 12));
          y += rows - 1;
          continue;
        }
        // (Not for a block of one pixel only: runs are quick to code already,
        // and a clear code would cost what the table has learnt.)
        const uint8_t* top = pixels + static_cast<size_t>(y) * stride;
        if (y + block_rows < h && std::min(block_rows, h - y - block_rows) == rows &&
            std::find_if(top, top + w, [&](uint8_t p) { return p != top[0]; }) != top + w &&
            same_rows(y, y + block_rows, rows)) {
          if (!first) {
            if (!ended) Put(current);
            Put(clear);
            reset();
            reset_runs();
            first = true;
          }
          recording_ = true;
          recorded_.clear();
          record_until = y + rows;
          recorded_rows = rows;
        } else {
          if (ended) {
            Put(clear);
            reset();
            reset_runs();
            first = true;
          }
          recorded_rows = 0;
        }
        ended = false;
      }
      const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
      for (int x = 0; x < w; ++x) {
        const uint32_t pixel = row[x];
        if (first) {
          current = pixel;
          run_pixel = pixel;
          run_length = 1;
          first = false;
          continue;
        }
        if (run_length > 0 && pixel == run_pixel) {
          size_t run = 1;
          while (x + static_cast<int>(run) < w && row[x + run] == pixel) ++run;
          const std::vector<uint16_t>& chain = runs_[pixel];
          if (run_length + run <= chain.size()) {
            run_length += run;
            current = chain[run_length - 1];
            x += static_cast<int>(run) - 1;
            continue;
          }
          // The longest string of the run known, then the pixel that ends it.
          x += static_cast<int>(chain.size() - run_length);
          run_length = chain.size();
          current = chain.back();
        }
        uint32_t* entry;
        uint32_t value;
        if (direct) {
          entry = &direct_[(static_cast<size_t>(current) << min_bits) | pixel];
          if ((*entry >> 12) == stamp_) {
            current = *entry & 0xfffu;
            run_length = 0;
            continue;
          }
          value = stamp_ << 12;
        } else {
          const uint32_t key = (current << 8) | pixel;
          uint32_t slot = (key * 2654435761u) >> (32 - kHashBits);
          while (hash_[slot] != kEmpty && (hash_[slot] >> 12) != key) slot = (slot + 1) & (kHashSize - 1);
          entry = &hash_[slot];
          if (*entry != kEmpty) {
            current = *entry & 0xfffu;
            run_length = 0;
            continue;
          }
          value = key << 12;
        }
        Put(current);
        if (next_ >= kCodes - 1) {
          Put(clear);
          reset();
          reset_runs();
        } else {
          if (run_length > 0 && pixel == run_pixel) runs_[pixel].push_back(static_cast<uint16_t>(next_));
          *entry = value | next_++;
        }
        current = pixel;
        run_pixel = pixel;
        run_length = 1;
      }
      if (y + 1 == record_until) {
        Put(current);
        recording_ = false;
        ended = true;
      }
    }
    if (!ended) Put(current);
    Put(eoi);
    if (used_ > 0) Byte(static_cast<uint8_t>(acc_));
    if (bytes_.size() > block_start_) bytes_[block_start_] = static_cast<uint8_t>(bytes_.size() - block_start_ - 1);
  }
  // The sub-blocks, without the empty block that ends them.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  static constexpr uint32_t kCodes = 4096;
  void Put(uint32_t code) {
    if (recording_) recorded_.push_back(static_cast<uint32_t>(bits_) << 12 | code);
    PutBits(code, bits_);
    if (next_ >= limit_ && code < kCodes && bits_ < 12) limit_ = 1u << ++bits_;
  }
  void PutBits(uint32_t code, int bits) {
    acc_ |= code << used_;
    used_ += bits;
    while (used_ >= 8) {
      Byte(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      used_ -= 8;
    }
  }
  void Byte(uint8_t b) {
    if (bytes_.size() == block_start_) bytes_.push_back(0);  // the size, filled in when known
    bytes_.push_back(b);
    if (bytes_.size() - block_start_ == 256) {
      bytes_[block_start_] = 255;
      block_start_ = bytes_.size();
    }
  }
  std::vector<uint8_t> bytes_;
  size_t block_start_ = 0;
  uint32_t acc_ = 0;
  int used_ = 0;
  int bits_ = 0;
  uint32_t limit_ = 0;
  uint32_t next_ = 0;
  static constexpr int kMostDirectBits = 5;
  static constexpr int kHashBits = 13;
  static constexpr uint32_t kHashSize = 1u << kHashBits;
  static constexpr uint32_t kEmpty = ~0u;  // no key is all ones: a prefix code is below 4095
  uint32_t stamp_ = 0;
  std::vector<uint32_t> direct_;  // stamp << 12 | code
  std::array<std::vector<uint16_t>, 256> runs_;
  static constexpr int kBlockPixels = 32 * 640;
  bool recording_ = false;
  std::vector<uint32_t> recorded_;  // the codes of a block: width << 12 | code  // the codes of p, pp, ppp... for each pixel p
  uint32_t hash_[kHashSize];      // (prefix code << 8 | pixel) << 12 | code
};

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
  LzwBlocks lzw;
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
