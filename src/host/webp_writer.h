// Animated lossless WebP (libwebp's WebPAnimEncoder) at 640 x 480, through
// the picture's sharp scaler, frame durations in milliseconds: each frame
// starts at its time rounded to the millisecond, so the rounding never adds
// up and the durations total the virtual time recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/recorder.h"
#include "host/recording_file.h"

struct WebPAnimEncoder;

namespace glimpt {

class WebpAnimationWriter : public AnimationWriter {
 public:
  // Throws HostError.
  explicit WebpAnimationWriter(const std::filesystem::path& file);
  ~WebpAnimationWriter() override;

  void Add(const Display& display, const Frame& picture, int64_t at_ns) override;
  void Finish(int64_t end_ns) override;

 private:
  [[noreturn]] void Fail() const;

  RecordingFile file_;
  WebPAnimEncoder* encoder_ = nullptr;
  std::vector<uint32_t> scaled_;
  int last_ms_ = -1;
};

}  // namespace glimpt
