// Animated lossless WebP at 640 x 480, through the picture's sharp scaler.
// The program keeps the scaled picture and scales again only the part that
// changed. Each frame after the first holds only the rectangle that changed,
// its unchanged pixels transparent, blended onto the one before. The
// rectangles are compared and encoded on worker threads (by our own quick
// lossless encoder, webp_lossless.h: libwebp's searches far longer for
// little gain on these pictures) and go to the file in order as they are
// done (webp_container.h), so memory stays the same however long the
// recording; libwebp's WebPAnimEncoder would compare and search whole
// pictures one at a time, and hold them all.
// Durations are in milliseconds, each frame starting at its time rounded,
// so the rounding never adds up and the durations total the virtual time
// recorded. Browsers and ffmpeg show a frame of 10 ms or less for 100 ms,
// so no frame is shorter than 11 ms: a picture shown for less gives way to
// the next one, and a last one that short is left out, the frame before
// lasting to the end. A recording of one picture is a still WebP.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/scaler.h"
#include "record/recorder.h"
#include "record/recording_file.h"

namespace glimpt {

class WebpAnimationWriter : public AnimationWriter {
 public:
  // Throws HostError.
  explicit WebpAnimationWriter(const std::filesystem::path& file);
  ~WebpAnimationWriter() override;

  void Add(const Display& display, const Frame& picture, const FrameChanges& changed, int64_t at_ns) override;
  void Finish(int64_t end_ns) override;

 private:
  using Pixels = std::vector<uint32_t>;
  // The parts of the picture to encode: their pixels now and in the frame
  // before (none for the first frame), one rectangle after the other.
  struct Job {
    size_t index = 0;
    std::vector<PixelRect> parts;
    bool first = false;
    // Left uninitialised until copied into: these may be the size of a picture.
    std::unique_ptr<uint32_t[]> now;
    std::unique_ptr<uint32_t[]> before;
    // Instead, for a change of most of the picture: the whole picture now
    // and before, shared (one copy, not three of most of it).
    std::shared_ptr<const Pixels> whole_now;
    std::shared_ptr<const Pixels> whole_before;
  };
  // An encoded frame: a still lossless WebP of the rectangle at (x, y).
  struct Encoded {
    std::vector<uint8_t> bitstream;
    int x = 0, y = 0, w = 0, h = 0;
    bool blend = false;
    bool unchanged = false;  // the scaled picture is the one before: no frame
    bool done = false;       // encoded (or failed)
    int64_t at_ms = 0;
  };

  // Queues the pending picture, shown from pending_ms_, for the encoders;
  // throws HostError.
  void SubmitPending();
  // Copies the parts now and before into the job and brings them up in queued_.
  void CopyParts(bool first, std::vector<PixelRect>& parts, Job& job, size_t count);
  // Puts the job in the queue (waiting for room); throws HostError.
  void Queue(Job job, bool first);
  // Takes the frames done at the front of the order (the lock held, and
  // released while each is taken); throws HostError.
  void TakeDone(std::unique_lock<std::mutex>& lock);
  // Takes the next frame in order: the one held before now knows its
  // duration and goes to the file.
  void Take(Encoded frame);
  // Writes the frame, lasting duration_ms (as more than one chunk where one
  // cannot say so much).
  void PutFrame(const Encoded& frame, int64_t duration_ms);
  void PutChunk(const Encoded& frame, int64_t duration_ms);
  void WriteChunk(const Encoded& frame, int64_t duration_ms);
  void Work();
  static void Encode(const Job& job, Encoded& out);
  void StopWorkers();

  RecordingFile file_;
  SharpScaler scaler_;
  int scaler_width_ = 0, scaler_height_ = 0;
  // The last picture added, scaled, and the last one queued; the part of
  // the two that may differ.
  Pixels latest_;
  std::shared_ptr<Pixels> queued_;
  bool queued_shared_ = false;  // queued_ is a job's too, and must not change
  bool have_pending_ = false;
  bool have_queued_ = false;
  PixelRect pending_area_;
  std::vector<PixelRect> pending_parts_;  // scaled rectangles in pending_area_ that hold every change
  int64_t pending_ms_ = 0;
  // The frames on their way, in order: encoded_[i] is frame first_index_ + i,
  // filled in by the workers.
  std::deque<Encoded> encoded_;
  size_t first_index_ = 0;
  size_t next_index_ = 0;
  size_t in_flight_limit_ = 0;
  // The last frame taken, whose duration the next one tells.
  Encoded held_;
  bool have_held_ = false;
  // The first chunk waits for a second: a recording of one picture is a still.
  Encoded first_;
  int64_t first_duration_ms_ = 0;
  int64_t chunks_ = 0;
  uint64_t file_bytes_ = 0;  // the file's size once the chunks so far are written
  bool full_ = false;        // the file holds no more frames: the last one lasts to the end
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable space_ready_;
  std::deque<Job> queue_;
  size_t queue_limit_ = 0;
  bool closing_ = false;
  std::string error_;  // the first encoding failure
  std::vector<std::thread> workers_;
};

}  // namespace glimpt
