// Animated GIF (giflib) at 640 x 480, for places that show no WebP. Its
// colours are the screen's palette, exactly: the picture is scaled by
// nearest neighbour (each output pixel takes the source pixel under its
// centre, as the window's plain scaler does: no blended edge pixels, so every
// pixel keeps a colour of the palette). Frame times are in hundredths
// of a second, each frame starting at its time rounded, so the delays total
// the virtual time recorded. Browsers and ffmpeg slow frames shorter than
// 2/100 s down to 1/10 s, so no frame is shorter than that: a picture shown
// for less gives way to the next one (a GIF shows at most 50 pictures a
// second), and a last one that short is left out, the frame before lasting
// to the end. (Only a recording shorter than that lasts longer than the
// time recorded: its one frame lasts 2/100 s.) Only the rectangle that
// changed is written while the palette stays, its unchanged pixels as a
// transparent index (an index past the palette, the table doubled for it
// where full). Frames are LZW-coded on worker threads and written in order.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "record/recorder.h"
#include "record/recording_file.h"

namespace glimpt {

class GifAnimationWriter : public AnimationWriter {
 public:
  // Throws HostError.
  explicit GifAnimationWriter(const std::filesystem::path& file);
  ~GifAnimationWriter() override;

  void Add(const Display& display, const Frame& picture, const FrameChanges& changed, int64_t at_ns) override;
  void Finish(int64_t end_ns) override;

 private:
  // A picture as palette indices and its palette.
  struct Indexed {
    std::vector<uint8_t> pixels;
    std::vector<GifColorType> colours;
    size_t used = 0;  // the colours of the palette; the rest of the table is padding
  };
  static int WriteBytes(GifFileType* gif, const GifByteType* bytes, int count);
  [[noreturn]] void Fail(int gif_error) const;
  void Check(int result) const;
  // Brings out up to picture, given the part that changed since the last call.
  void Index(const Display& display, const Frame& picture, const FrameChanges& changed, Indexed& out);
  // Writes the pending picture, shown for delay_cs.
  void WritePending(int64_t delay_cs);
  // Queues a frame of the rectangle of picture for the coders, and writes
  // the frames before it that are coded.
  // Pixels the same in `unchanged` (when given) are written as the
  // transparent index, which shows the frame before through.
  void WriteImage(int x, int y, int w, int h, int64_t delay_cs, const Indexed& picture,
                  const Indexed* unchanged = nullptr);
  // A frame on its way to the file: its rectangle's indices, then its codes.
  struct Coded {
    int x = 0, y = 0, w = 0, h = 0;
    int64_t delay_cs = 0;
    int transparent = -1;  // the index that leaves the pixel as it was, if any
    std::vector<GifColorType> colours;
    // w x h each, left uninitialised until copied into.
    std::unique_ptr<uint8_t[]> indices;
    std::unique_ptr<uint8_t[]> before;  // the rectangle before, where there is a transparent index
    std::vector<uint8_t> blocks;  // the LZW sub-blocks
    bool done = false;
    bool failed = false;  // out of memory
  };
  // Writes the coded frames at the front of the order; with all, waits for
  // every frame queued. Throws HostError.
  void WriteCoded(bool all);
  void PutFrame(const Coded& frame);
  // Writes out the bytes giflib has handed over; throws HostError.
  void FlushOutput();
  void Work();
  void StopWorkers();

  RecordingFile file_;
  GifFileType* gif_ = nullptr;
  std::vector<uint8_t> native_;  // the picture at its own size, as indices
  std::vector<int> columns_, rows_;  // the source column and row of each output one
  // The screen's colours last seen, and the palette made of them.
  std::array<uint32_t, 256> table_{};
  int entries_ = 0;
  std::vector<uint32_t> palette_;
  std::vector<GifColorType> colours_;
  int native_width_ = 0, native_height_ = 0;
  Indexed latest_;   // the last picture added
  PixelRect dirty_;  // where latest_ was indexed again since the last frame written
  Indexed written_;  // the last picture written
  bool have_pending_ = false;
  bool have_written_ = false;
  int64_t pending_cs_ = 0;
  std::exception_ptr write_error_;  // why the last write failed
  std::vector<uint8_t> output_;  // bytes on their way to the file, in big writes
  // The frames in the order they are written, and those waiting for a coder.
  std::deque<std::shared_ptr<Coded>> order_;
  std::deque<std::shared_ptr<Coded>> queue_;
  size_t queue_limit_ = 0;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable coded_;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace glimpt
