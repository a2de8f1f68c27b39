#include "host/recorder.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/gif_writer.h"
#include "host/host_error.h"
#include "host/webp_writer.h"
#include "machine/machine.h"

namespace glimpt {

namespace {

std::string LowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The box around the pixels where a and b differ: empty where they are the
// same, all of b where their sizes differ.
PixelRect ChangedArea(const Frame& a, const Frame& b) {
  if (a.width != b.width || a.height != b.height) return {0, 0, b.width, b.height};
  const int w = b.width;
  int x0 = w, y0 = b.height, x1 = 0, y1 = 0;
  for (int y = 0; y < b.height; ++y) {
    const uint32_t* pa = a.pixels.data() + static_cast<size_t>(y) * w;
    const uint32_t* pb = b.pixels.data() + static_cast<size_t>(y) * w;
    if (std::memcmp(pa, pb, static_cast<size_t>(w) * sizeof(uint32_t)) == 0) continue;
    int left = 0, right = w;
    while (pa[left] == pb[left]) ++left;
    while (pa[right - 1] == pb[right - 1]) --right;
    x0 = std::min(x0, left);
    x1 = std::max(x1, right);
    if (y0 > y) y0 = y;
    y1 = y + 1;
  }
  if (x1 <= x0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

Recording::Recording(const std::filesystem::path& file) : file_(file) {
  // The encoders allocate and free picture-sized buffers for every frame;
  // keep those in the heap rather than have glibc map, fault in and unmap
  // them each time (a third of the cost of a recording).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  if (!IsRecordingName(file.string())) {
    throw HostError("cannot record to " + file.string() + ": the name must end in .webp or .gif");
  }
  if (LowerExtension(file) == ".gif") {
    writer_ = std::make_unique<GifAnimationWriter>(file);
  } else {
    writer_ = std::make_unique<WebpAnimationWriter>(file);
  }
}

void Recording::AtFrameBoundary(int64_t virtual_ns, const Display& display) {
  if (!writer_) return;
  if (!started_) {
    started_ = true;
    start_ns_ = virtual_ns;
  } else if (display.generation() == seen_generation_) {
    last_boundary_ns_ = virtual_ns;
    return;
  }
  last_boundary_ns_ = virtual_ns;
  seen_generation_ = display.generation();
  // The counter moves also for drawing on a page nobody sees: compare the pictures.
  RenderFrame(display, sampled_);
  const PixelRect changed =
      frames_ > 0 ? ChangedArea(previous_, sampled_) : PixelRect{0, 0, sampled_.width, sampled_.height};
  if (changed.empty()) return;
  try {
    writer_->Add(display, sampled_, changed, virtual_ns - start_ns_);
  } catch (...) {
    writer_.reset();  // a failed recording is reported once, and leaves nothing behind
    throw;
  }
  ++frames_;
  std::swap(sampled_, previous_);
}

void Recording::FinishAt(int64_t end_ns) {
  if (!writer_) return;
  std::unique_ptr<AnimationWriter> writer = std::move(writer_);
  if (frames_ == 0) throw HostError("cannot write " + file_.string() + ": nothing was shown while recording");
  writer->Finish(std::max(end_ns, last_boundary_ns_) - start_ns_);
}

void Recording::Finish() { FinishAt(FrameBoundaryNs(FrameIndexAt(last_boundary_ns_) + 1)); }

std::unique_ptr<FrameRecorder> OpenRecording(const std::string& file) { return std::make_unique<Recording>(file); }

}  // namespace glimpt
