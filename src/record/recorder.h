// Recordings of what the program shows, as moving pictures: one frame for
// each change of the shown picture, held for as long as it was shown in
// virtual time. A recording samples the display at frame boundaries; the
// picture sampled at a boundary is the one shown until the next boundary.
// Its times are the virtual times at which the host is called, as the window
// shows them: a boundary comes when a service's cost has passed it, so after
// a long drawing operation several come at once (showing the same picture).
// Unchanged boundaries cost a comparison of a counter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "display/display.h"
#include "display/frame.h"
#include "runner/frame_recorder.h"

namespace glimpt {

// Recordings are 640 x 480: 4:3 in square pixels.
inline constexpr int kRecordingWidth = 640;
inline constexpr int kRecordingHeight = 480;

// Encodes the pictures of one recording into its file.
class AnimationWriter {
 public:
  virtual ~AnimationWriter() = default;
  // Adds picture (the display's shown picture at its own size), shown from
  // at_ns (virtual time since the recording began) until the next picture.
  // changed holds every pixel where it differs from the picture added before
  // (all of it for the first picture and for a new size), in rectangles that
  // do not overlap, and their bounds.
  virtual void Add(const Display& display, const Frame& picture, const FrameChanges& changed, int64_t at_ns) = 0;
  // Ends the last picture at end_ns and completes the file; throws HostError.
  virtual void Finish(int64_t end_ns) = 0;
};

class Recording : public FrameRecorder {
 public:
  // Opens file (FILE.webp: animated lossless WebP; FILE.gif: animated GIF);
  // throws HostError when it cannot be written.
  explicit Recording(const std::filesystem::path& file);

  // Collects the changes of the shown page, to draw again only that part.
  void NoteChanges(const Display& display) override;
  // Samples the display at a frame boundary; the first call starts the recording.
  void AtFrameBoundary(int64_t virtual_ns, const Display& display) override;
  // Ends the recording at end_ns (the boundary at which it stops; what is
  // shown from then on is not part of it) and writes the file. Throws HostError.
  void FinishAt(int64_t end_ns) override;
  // Ends the recording when the last picture sampled would give way to the
  // next, one frame after the last boundary, and writes the file, at the
  // end of the program: standard error says so while it is written.
  void Finish() override;

  // The pictures added so far.
  int64_t frames() const { return frames_; }

 private:
  std::filesystem::path file_;
  std::unique_ptr<AnimationWriter> writer_;
  bool started_ = false;
  int64_t start_ns_ = 0;
  int64_t last_boundary_ns_ = 0;
  uint64_t seen_generation_ = 0;
  PixelRect noted_;  // the part of the picture that may have changed since it was drawn
  Frame shown_;       // the picture sampled last
  int64_t frames_ = 0;
};

// A Recording of file, for the key script's player (a RecorderFactory).
std::unique_ptr<FrameRecorder> OpenRecording(const std::string& file);

}  // namespace glimpt
