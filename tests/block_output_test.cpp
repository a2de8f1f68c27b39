// The CPU path through window blocks: a window of our own (blocks copied
// into an array, with a ring small enough to come round and to cut a whole
// picture into bands), and the X server's through MIT-SHM under an Xvfb of
// the test's own. After many small scattered changes, a redraw and a
// resize, the window holds exactly the sharp scaling of the whole frame,
// with black bars.
#include "linux/block_output.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/frame.h"
#include "display/scaler.h"
#include "runner/letterbox.h"
#include "linux/x11_blocks.h"

// Xlib last: its macros (None among them) would break GoogleTest's names.
// clang-format off
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace glimpt {
namespace {

// The window as an array of pixels; a block is copied in when sent.
class ArrayBlocks : public WindowBlocks {
 public:
  ArrayBlocks(int width, int height, int64_t capacity) : capacity_(capacity), ring_(static_cast<size_t>(capacity)) {
    Resize(width, height);
  }
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * height, 0xABCDEF);  // what a new window might hold
  }
  void Size(int& width, int& height) override {
    width = width_;
    height = height_;
  }
  int64_t Capacity() const override { return capacity_; }
  uint32_t* Reserve(int width, int height) override {
    const int64_t n = int64_t{width} * height;
    EXPECT_LE(n, capacity_);
    if (n > capacity_) return nullptr;
    if (used_ + n > capacity_) used_ = 0;
    block_ = {static_cast<int>(used_), 0, width, height};
    used_ += n;
    return ring_.data() + block_.x;
  }
  void Send(int x, int y) override {
    ++sends;
    sent_pixels += int64_t{block_.w} * block_.h;
    for (int row = 0; row < block_.h; ++row) {
      for (int col = 0; col < block_.w; ++col) {
        ASSERT_TRUE(x + col >= 0 && x + col < width_ && y + row >= 0 && y + row < height_);
        pixels_[static_cast<size_t>(y + row) * width_ + x + col] =
            ring_[static_cast<size_t>(block_.x) + static_cast<size_t>(row) * block_.w + col];
      }
    }
  }
  void FillBlack(int x, int y, int width, int height) override {
    for (int row = y; row < y + height; ++row) std::fill_n(&pixels_[static_cast<size_t>(row) * width_ + x], width, 0u);
  }
  void Flush() override { ++flushes; }

  const std::vector<uint32_t>& pixels() const { return pixels_; }
  int sends = 0, flushes = 0;
  int64_t sent_pixels = 0;

 private:
  int width_ = 0, height_ = 0;
  int64_t capacity_;
  std::vector<uint32_t> ring_;
  int64_t used_ = 0;
  PixelRect block_;
  std::vector<uint32_t> pixels_;
};

// What a width x height window should show of frame.
std::vector<uint32_t> Expected(const Frame& frame, int width, int height) {
  const PictureRect r = LetterboxRect(width, height);
  std::vector<uint32_t> want(static_cast<size_t>(width) * height, 0);
  ScaleSharp(frame.pixels.data(), frame.width, frame.height, frame.width,
             want.data() + static_cast<size_t>(r.y) * width + r.x, r.width, r.height, width);
  return want;
}

// The first pixel where a window differs from what it should show.
std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width) {
  for (size_t i = 0; i < want.size(); ++i) {
    if ((got[i] & 0xFFFFFF) != want[i]) {
      return "at " + std::to_string(i % width) + "," + std::to_string(i / width) + ": " +
             std::to_string(got[i] & 0xFFFFFF) + " instead of " + std::to_string(want[i]);
    }
  }
  return {};
}

Frame RandomFrame(int width, int height, std::mt19937& random) {
  Frame frame{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (uint32_t& p : frame.pixels) p = random() & 0xFFFFFF;
  return frame;
}

// Changes a few scattered tiles of the frame (some next to others, some at
// the edges) and returns them as the renderer reports them.
FrameChanges ScatterChanges(Frame& frame, std::mt19937& random) {
  FrameChanges changes;
  const int tiles_x = frame.width / kChangeTile, tiles_y = frame.height / kChangeTile;
  const int count = 1 + static_cast<int>(random() % 40);
  std::vector<bool> taken(static_cast<size_t>(tiles_x) * tiles_y);
  for (int i = 0; i < count; ++i) {
    const int tx = static_cast<int>(random() % tiles_x), ty = static_cast<int>(random() % tiles_y);
    const int run = 1 + static_cast<int>(random() % 3);
    if (tx + run > tiles_x) continue;
    bool free = true;
    for (int k = 0; k < run; ++k) free = free && !taken[static_cast<size_t>(ty) * tiles_x + tx + k];
    if (!free) continue;
    for (int k = 0; k < run; ++k) taken[static_cast<size_t>(ty) * tiles_x + tx + k] = true;
    const PixelRect rect{tx * kChangeTile, ty * kChangeTile, run * kChangeTile, kChangeTile};
    // A flat tile sometimes, as most effects draw.
    const uint32_t flat = (random() % 2) ? (random() & 0xFFFFFF) : 0x1000000;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
      for (int x = rect.x; x < rect.x + rect.w; ++x) {
        frame.pixels[static_cast<size_t>(y) * frame.width + x] = flat <= 0xFFFFFF ? flat : (random() & 0xFFFFFF);
      }
    }
    changes.rects.push_back(rect);
    changes.bounds = UnionOf(changes.bounds, rect);
  }
  return changes;
}

TEST(BlockOutputTest, ScatteredChangesRedrawsAndResizesLeaveTheWholeFrameScaled) {
  struct Case {
    int frame_w, frame_h, window_w, window_h;
    // Small: the ring comes round within a picture, and a whole picture goes
    // in bands; tiny: a band of one source row is cut across too.
    int64_t capacity;
  };
  for (const Case c : {Case{640, 480, 1000, 700, int64_t{1} << 20}, Case{640, 350, 1600, 900, 20000},
                       Case{720, 400, 700, 800, 6000}, Case{320, 200, 1600, 900, 400}}) {
    SCOPED_TRACE(std::to_string(c.frame_w) + "x" + std::to_string(c.frame_h) + " in " + std::to_string(c.window_w) +
                 "x" + std::to_string(c.window_h));
    std::mt19937 random(c.frame_w + c.window_w);
    auto owned = std::make_unique<ArrayBlocks>(c.window_w, c.window_h, c.capacity);
    ArrayBlocks& blocks = *owned;
    const std::unique_ptr<PictureOutput> output = MakeBlockOutput(std::move(owned));
    Frame frame = RandomFrame(c.frame_w, c.frame_h, random);
    output->Show(frame, {}, true, nullptr);
    EXPECT_EQ(FirstDifference(blocks.pixels(), Expected(frame, c.window_w, c.window_h), c.window_w), "");
    for (int i = 0; i < 60; ++i) output->Show(frame, ScatterChanges(frame, random), false, nullptr);
    EXPECT_EQ(FirstDifference(blocks.pixels(), Expected(frame, c.window_w, c.window_h), c.window_w), "");

    // A still picture sends nothing at all.
    const int sends = blocks.sends, flushes = blocks.flushes;
    output->Show(frame, {}, false, nullptr);
    EXPECT_EQ(blocks.sends, sends);
    EXPECT_EQ(blocks.flushes, flushes);

    // A new size is drawn whole, asked or not.
    blocks.Resize(c.window_h, c.window_w);
    output->Show(frame, ScatterChanges(frame, random), false, nullptr);
    EXPECT_EQ(FirstDifference(blocks.pixels(), Expected(frame, c.window_h, c.window_w), c.window_h), "");
  }
}

TEST(BlockOutputTest, OnlyTheChangedPartIsSent) {
  std::mt19937 random(7);
  auto owned = std::make_unique<ArrayBlocks>(1280, 960, int64_t{1} << 20);
  ArrayBlocks& blocks = *owned;
  const std::unique_ptr<PictureOutput> output = MakeBlockOutput(std::move(owned));
  Frame frame = RandomFrame(640, 480, random);
  output->Show(frame, {}, true, nullptr);
  const int64_t before = blocks.sent_pixels;
  const PixelRect tile{100, 200, kChangeTile, kChangeTile};
  frame.pixels[static_cast<size_t>(tile.y) * frame.width + tile.x] ^= 0xFFFFFF;
  output->Show(frame, FrameChanges{{tile}, tile}, false, nullptr);
  // Twice as large, and one output pixel more each way where a blended edge might lie.
  EXPECT_LE(blocks.sent_pixels - before, 10 * 10);
  EXPECT_EQ(FirstDifference(blocks.pixels(), Expected(frame, 1280, 960), 1280), "");
}

// An X server of the test's own, on the display number it picks itself.
class Xvfb {
 public:
  // extra: one more argument for the server ("" for none).
  explicit Xvfb(const char* screen, const std::string& extra = "", const std::string& extra_value = "") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      if (extra.empty()) {
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      } else {
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", extra.c_str(),
               extra_value.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The window's pixels as the X server holds them.
std::vector<uint32_t> Grab(::Display* display, Window window, int width, int height) {
  XSync(display, False);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  XImage* image =
      XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  return pixels;
}

// A window on an X server of the test's own; whatever fails, SDL lets go
// of the server before it goes.
class X11BlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb (install xvfb)";
    if (const char* d = getenv("DISPLAY")) old_display_ = d;
  }
  // Starts the server (extra: one more argument and its value) and opens a width x height window on it.
  void Open(const char* screen, int width, int height, const std::string& extra = "", const std::string& value = "") {
    server_ = std::make_unique<Xvfb>(screen, extra, value);
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server_->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdl_started_ = true;
    window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    SDL_VERSION(&info_.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info_)) << SDL_GetError();
  }
  void TearDown() override {
    output_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    server_.reset();
    if (old_display_.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", old_display_.c_str(), 1);
    }
  }
  std::vector<uint32_t> Grab(int width, int height) {
    return glimpt::Grab(info_.info.x11.display, info_.info.x11.window, width, height);
  }

  std::string old_display_;
  std::unique_ptr<Xvfb> server_;
  bool sdl_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_SysWMinfo info_{};
  std::unique_ptr<PictureOutput> output_;
};

TEST_F(X11BlocksTest, TheWindowShowsTheWholeFrameScaledAfterScatteredChangesAndAResize) {
  ASSERT_NO_FATAL_FAILURE(Open("1280x1024x24", 900, 560));
  std::string why;
  std::unique_ptr<WindowBlocks> blocks = OpenX11Blocks(window_, why);
  ASSERT_NE(blocks, nullptr) << why;
  // Less than one whole picture: the ring comes round within the first.
  EXPECT_LT(blocks->Capacity(), 900 * 560 * 2);
  output_ = MakeBlockOutput(std::move(blocks));
  std::mt19937 random(3);
  Frame frame = RandomFrame(640, 480, random);
  output_->Show(frame, {}, true, nullptr);
  for (int i = 0; i < 200; ++i) output_->Show(frame, ScatterChanges(frame, random), false, nullptr);
  EXPECT_EQ(FirstDifference(Grab(900, 560), Expected(frame, 900, 560), 900), "");

  SDL_SetWindowSize(window_, 700, 1000);
  int w = 0, h = 0;
  for (int i = 0; i < 200 && (w != 700 || h != 1000); ++i) {
    SDL_PumpEvents();
    SDL_GetWindowSize(window_, &w, &h);
    SDL_Delay(10);
  }
  ASSERT_EQ(w, 700);
  ASSERT_EQ(h, 1000);
  output_->Show(frame, ScatterChanges(frame, random), false, nullptr);
  EXPECT_EQ(FirstDifference(Grab(700, 1000), Expected(frame, 700, 1000), 700), "");
}

// Where the X server has no MIT-SHM the window's surface must draw it.
TEST_F(X11BlocksTest, AServerWithoutSharedMemoryIsDeclined) {
  ASSERT_NO_FATAL_FAILURE(Open("640x480x24", 320, 240, "-extension", "MIT-SHM"));
  std::string why;
  EXPECT_EQ(OpenX11Blocks(window_, why), nullptr);
  EXPECT_EQ(why, "the X server has no MIT-SHM");
}

}  // namespace
}  // namespace glimpt
