// Animated lossless WebP at 640 x 480, through the picture's sharp scaler.
// Each frame after the first holds only the rectangle that changed, its
// unchanged pixels transparent, blended onto the one before. Frames are
// encoded in parallel (libwebp's WebPEncode on worker threads: a frame
// depends only on its own picture and the one before) and put together in
// order by libwebpmux at the end; libwebp's WebPAnimEncoder would take them
// one at a time. Durations are in milliseconds, each frame starting at its
// time rounded, so the rounding never adds up and the durations total the
// virtual time recorded. Browsers show a frame of 10 ms or less for 100 ms,
// so a picture shown for less than 11 ms gives way to the next one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/recorder.h"
#include "host/recording_file.h"

namespace glimpt {

class WebpAnimationWriter : public AnimationWriter {
 public:
  // Throws HostError.
  explicit WebpAnimationWriter(const std::filesystem::path& file);
  ~WebpAnimationWriter() override;

  void Add(const Display& display, const Frame& picture, int64_t at_ns) override;
  void Finish(int64_t end_ns) override;

 private:
  using Scaled = std::shared_ptr<const std::vector<uint32_t>>;
  // A picture to encode; its worker scales it for itself and for the next
  // picture's worker, and takes the scaled picture before it from the last.
  struct Job {
    size_t index = 0;
    std::shared_ptr<const Frame> picture;
    std::promise<Scaled> scaled;
    std::shared_future<Scaled> previous;  // not valid for the first
  };
  // An encoded frame: a lossless WebP bitstream of the rectangle at (x, y).
  struct Encoded {
    std::vector<uint8_t> bitstream;
    int x = 0, y = 0;
    bool blend = false;
    bool unchanged = false;  // the scaled picture is the one before: no frame
    int64_t at_ms = 0;
  };

  // Queues picture, shown from at_ms, for the encoders; throws HostError.
  void Submit(std::shared_ptr<const Frame> picture, int64_t at_ms);
  void Work();
  void Encode(Job& job, Encoded& out) const;
  void StopWorkers();

  RecordingFile file_;
  std::shared_ptr<const Frame> pending_;  // the last picture, until it is known to last
  int64_t pending_ms_ = 0;
  std::shared_future<Scaled> previous_;  // the last picture queued, scaled
  std::vector<Encoded> encoded_;  // by index, filled in by the workers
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
