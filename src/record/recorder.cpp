#include "record/recorder.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "record/gif_writer.h"
#include "runner/host_error.h"
#include "record/webp_writer.h"
#include "machine/machine.h"

namespace glimpt {

namespace {

std::string LowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Says on standard error that the file is being written, while it is: the
// program looks as if it had ended. Past a second, a count of the seconds.
class WritingNotice {
 public:
  explicit WritingNotice(const std::filesystem::path& file) : name_(file.string()) {
    std::fprintf(stderr, "glimpt10: writing %s ...\n", name_.c_str());
    counter_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      for (int seconds = 1; !done_; ++seconds) {
        if (done_changed_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) break;
        std::fprintf(stderr, "glimpt10: writing %s ... %d s\n", name_.c_str(), seconds);
      }
    });
  }
  ~WritingNotice() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    counter_.join();
  }
  WritingNotice(const WritingNotice&) = delete;
  WritingNotice& operator=(const WritingNotice&) = delete;

 private:
  std::string name_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread counter_;
};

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

void Recording::NoteChanges(const Display& display) {
  if (writer_) noted_ = UnionOf(noted_, FrameAreaOf(display, display.changes()));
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
  // Only the part that changed is drawn again; the counter moves also for
  // drawing on a page nobody sees, so that part may be as it was.
  FrameChanges changed = RenderFrameArea(display, shown_, std::exchange(noted_, PixelRect{}));
  if (frames_ == 0) {
    changed.bounds = PixelRect{0, 0, shown_.width, shown_.height};
    changed.rects.assign(1, changed.bounds);
  }
  if (changed.empty()) return;
  try {
    writer_->Add(display, shown_, changed, virtual_ns - start_ns_);
  } catch (...) {
    writer_.reset();  // a failed recording is reported once, and leaves nothing behind
    throw;
  }
  ++frames_;
}

void Recording::FinishAt(int64_t end_ns) {
  if (!writer_) return;
  std::unique_ptr<AnimationWriter> writer = std::move(writer_);
  if (frames_ == 0) throw HostError("cannot write " + file_.string() + ": nothing was shown while recording");
  writer->Finish(std::max(end_ns, last_boundary_ns_) - start_ns_);
}

void Recording::Finish() {
  if (!writer_) return;
  std::optional<WritingNotice> notice;
  if (frames_ > 0) notice.emplace(file_);
  FinishAt(FrameBoundaryNs(FrameIndexAt(last_boundary_ns_) + 1));
}

std::unique_ptr<FrameRecorder> OpenRecording(const std::string& file) { return std::make_unique<Recording>(file); }

}  // namespace glimpt
