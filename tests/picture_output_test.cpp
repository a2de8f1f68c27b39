// The CPU path into a window's surface, on SDL's dummy video driver, which
// saves a picture file each time the window is sent anything: a still
// picture sends nothing and writes nothing, and a change writes only its
// part of the surface, which then holds the sharp scaling of the whole.
#include "linux/surface_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "display/display.h"
#include "display/frame.h"
#include "display/scaler.h"
#include "runner/letterbox.h"
#include "test_support.h"

namespace glimpt {
namespace {

class PictureOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Wider than 4:3, so the picture has bars beside it.
    window_ = SDL_CreateWindow("test", 0, 0, kWidth, kHeight, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ::unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
    std::filesystem::current_path(old_dir_);
  }
  int SentCount() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) n += entry.path().extension() == ".bmp";
    return n;
  }
  uint32_t* SurfacePixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch) + x;
  }
  // The picture part of the surface equals the sharp scaling of frame.
  void ExpectScaledPicture(const Frame& frame) {
    const PictureRect r = LetterboxRect(kWidth, kHeight);
    std::vector<uint32_t> want(static_cast<size_t>(r.width) * r.height);
    ScaleSharp(frame.pixels.data(), frame.width, frame.height, frame.width, want.data(), r.width, r.height, r.width);
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        ASSERT_EQ(*SurfacePixel(r.x + x, r.y + y) & 0xFFFFFF, want[static_cast<size_t>(y) * r.width + x])
            << "at " << x << "," << y;
      }
    }
  }

  static constexpr int kWidth = 700, kHeight = 450;
  testing::TempDir dir_{"glimpt-picture-output"};
  std::filesystem::path old_dir_;
  SDL_Window* window_ = nullptr;
};

TEST_F(PictureOutputTest, AStillPictureSendsNothingAndAChangeOnlyItsPart) {
  const std::unique_ptr<PictureOutput> output = MakeSurfaceOutput(window_);
  Display d;
  d.Locate(10, 10);
  d.PrintText("Glimpt", false);
  Frame frame;
  RenderFrame(d, frame);
  output->Show(frame, {}, true, nullptr);
  EXPECT_EQ(SentCount(), 1);
  ExpectScaledPicture(frame);
  const PictureRect r = LetterboxRect(kWidth, kHeight);
  EXPECT_EQ(*SurfacePixel(r.x - 1, r.y) & 0xFFFFFF, 0u) << "the bar beside the picture is black";

  // Marks in the picture's corners show what is written again.
  *SurfacePixel(r.x, r.y) = 0x123456;
  *SurfacePixel(r.x + r.width - 1, r.y + r.height - 1) = 0x123456;
  d.ForgetChanges();
  for (int i = 0; i < 5; ++i) output->Show(frame, RenderFrameArea(d, frame, FrameAreaOf(d, d.changes())), false, nullptr);
  EXPECT_EQ(SentCount(), 1) << "a still picture was sent again";
  EXPECT_EQ(*SurfacePixel(r.x, r.y), 0x123456u);

  d.Locate(12, 40);
  d.PrintText("x", false);
  const FrameChanges changes = RenderFrameArea(d, frame, FrameAreaOf(d, d.changes()));
  ASSERT_EQ(changes.rects.size(), 1u);
  output->Show(frame, changes, false, nullptr);
  EXPECT_EQ(SentCount(), 2);
  EXPECT_EQ(*SurfacePixel(r.x, r.y), 0x123456u) << "a part that did not change was written";
  EXPECT_EQ(*SurfacePixel(r.x + r.width - 1, r.y + r.height - 1), 0x123456u);
  *SurfacePixel(r.x, r.y) = *SurfacePixel(r.x + r.width - 1, r.y + r.height - 1) = 0;
  ExpectScaledPicture(frame);

  // A redraw (the window was exposed) sends all of it again.
  output->Show(frame, {}, true, nullptr);
  EXPECT_EQ(SentCount(), 3);
}

// -fps: the overlay is drawn over a still picture, and only its box is sent.
TEST_F(PictureOutputTest, TheFrameRateOverlayAloneIsDrawnOverAStillPicture) {
  const std::unique_ptr<PictureOutput> output = MakeSurfaceOutput(window_);
  Display d;
  Frame frame;
  RenderFrame(d, frame);
  FpsOverlay overlay;
  output->Show(frame, {}, true, &overlay);
  const PictureRect r = LetterboxRect(kWidth, kHeight);
  const PixelRect box = overlay.Box(r.height);
  *SurfacePixel(r.x + r.width / 2, r.y) = 0x123456;  // outside the box
  *SurfacePixel(r.x + box.x, r.y + box.y) = 0x123456;
  output->Show(frame, {}, false, &overlay);
  EXPECT_EQ(SentCount(), 2);
  EXPECT_EQ(*SurfacePixel(r.x + r.width / 2, r.y), 0x123456u);
  EXPECT_EQ(*SurfacePixel(r.x + box.x, r.y + box.y) & 0xFFFFFF, 0u) << "the box's black paper";
}

}  // namespace
}  // namespace glimpt
