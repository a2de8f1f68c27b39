// Recordings through the real binary, headless: every frame of a recording
// is the shown picture at that virtual time put through the recording's
// scaler (checked against the shot: dumps taken at every frame boundary of
// the same run), its durations add up to the virtual time recorded, and it
// has one frame for each change of the picture (a picture shown too briefly
// for a browser to show it gives way to the next, and a last one that brief
// is left out: no frame is shorter than 11 ms in a WebP, 2/100 s in a GIF).
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "display/frame.h"
#include "display/display.h"
#include "display/scaler.h"
#include "record/recorder.h"
#include "record/webp_lossless.h"

namespace {

namespace fs = std::filesystem;
using glimpt::Frame;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Shots at this many consecutive frame boundaries; the first 30 show the
// still menu, then F2 starts an effect.
constexpr int kShots = 105;
constexpr int kMenuShots = 30;

// A picture at the recording's size, XRGB.
using Picture = std::vector<uint32_t>;

// One frame of a decoded animation: its picture and when it is shown.
struct ShownFrame {
  Picture picture;
  double start_ms = 0;
  double end_ms = 0;
};

Frame ReadPng(const fs::path& file) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    ADD_FAILURE() << "cannot read " << file;
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
  Frame frame;
  frame.width = static_cast<int>(image.width);
  frame.height = static_cast<int>(image.height);
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    frame.pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  }
  return frame;
}

Picture Sharp(const Frame& f) {
  Picture out(static_cast<size_t>(kWidth) * kHeight);
  glimpt::ScaleSharp(f.pixels.data(), f.width, f.height, f.width, out.data(), kWidth, kHeight, kWidth);
  return out;
}

Picture Nearest(const Frame& f) {
  Picture out(static_cast<size_t>(kWidth) * kHeight);
  glimpt::ScaleFrame(f, out.data(), kWidth, kHeight, kWidth);
  return out;
}

std::vector<ShownFrame> DecodeWebp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;  // little-endian: 0xAARRGGBB words
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  std::vector<ShownFrame> frames;
  if (!decoder) {
    ADD_FAILURE() << "not an animated WebP: " << file;
    return frames;
  }
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  EXPECT_EQ(info.canvas_width, static_cast<uint32_t>(kWidth));
  EXPECT_EQ(info.canvas_height, static_cast<uint32_t>(kHeight));
  double previous_end = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;  // the end of the frame
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) break;
    ShownFrame f;
    f.picture.resize(static_cast<size_t>(kWidth) * kHeight);
    std::memcpy(f.picture.data(), pixels, f.picture.size() * 4);
    for (uint32_t& p : f.picture) p &= 0xffffff;
    f.start_ms = previous_end;
    f.end_ms = timestamp;
    previous_end = timestamp;
    frames.push_back(std::move(f));
  }
  WebPAnimDecoderDelete(decoder);
  return frames;
}

std::vector<ShownFrame> DecodeGif(const fs::path& file) {
  std::vector<ShownFrame> frames;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "not a GIF: " << file;
    if (gif) DGifCloseFile(gif, &error);
    return frames;
  }
  EXPECT_EQ(gif->SWidth, kWidth);
  EXPECT_EQ(gif->SHeight, kHeight);
  Picture canvas(static_cast<size_t>(kWidth) * kHeight, 0);
  double time_ms = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;  // the frame before shows through
        EXPECT_LT(index, map->ColorCount) << "frame " << i;
        const GifColorType c = map->Colors[index];
        canvas[static_cast<size_t>(d.Top + y) * kWidth + d.Left + x] =
            (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
      }
    }
    ShownFrame f;
    f.picture = canvas;
    f.start_ms = time_ms;
    time_ms += control.DelayTime * 10.0;
    f.end_ms = time_ms;
    frames.push_back(std::move(f));
  }
  DGifCloseFile(gif, &error);
  return frames;
}

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("glimpt-recording-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "SAVEDELA.Y", std::ios::binary) << "1000,20,5\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program headless in the test's directory; true on exit code 0.
  bool Run(const std::string& script) const {
    std::ofstream(dir_ / "script.txt") << script;
    const std::string command = "cd '" + dir_.string() + "' && SDL_VIDEODRIVER=dummy '" GLIMPT_BINARY
                                "' --headless --keys-file script.txt";
    return std::system(command.c_str()) == 0;
  }

  // record:FILE, a shot at each of kShots boundaries (F2 pressed after the
  // menu's), then record:stop one boundary after the last shot.
  static std::string ShotScript(const std::string& recording, bool shots) {
    std::string script = "wait:500ms record:" + recording + " ";
    for (int j = 0; j < kShots; ++j) {
      if (shots) script += "shot:s" + std::to_string(j) + ".png ";
      script += j == kMenuShots - 1 ? "F2 " : "wait:1f ";
    }
    return script + "record:stop quit";
  }

  std::vector<Frame> Shots() const {
    std::vector<Frame> shots;
    for (int j = 0; j < kShots; ++j) shots.push_back(ReadPng(dir_ / ("s" + std::to_string(j) + ".png")));
    return shots;
  }

  fs::path dir_;
};

// One frame of 1/70 s, in milliseconds.
constexpr double kFrameMs = 1000.0 / 70;

bool Same(const Frame& a, const Frame& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The shots without the repeats: the pictures in the order they were shown.
std::vector<Frame> Changes(const std::vector<Frame>& shots) {
  std::vector<Frame> changes;
  for (const Frame& shot : shots) {
    if (changes.empty() || !Same(changes.back(), shot)) changes.push_back(shot);
  }
  return changes;
}

TEST_F(RecordingTest, WebpFramesAreTheShotsScaledOnePerChange) {
  ASSERT_TRUE(Run(ShotScript("r.webp", true)));
  const std::vector<Frame> changes = Changes(Shots());
  const std::vector<ShownFrame> frames = DecodeWebp(dir_ / "r.webp");
  ASSERT_GT(changes.size(), 10u) << "the effect should move";
  // The last change may have been shown too briefly to stay.
  ASSERT_TRUE(frames.size() == changes.size() || frames.size() + 1 == changes.size())
      << frames.size() << " frames for " << changes.size() << " changes";
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(frames[i].picture == Sharp(changes[i])) << "frame " << i << " is not the shot of its change";
    EXPECT_GE(frames[i].end_ms - frames[i].start_ms, 11) << "frame " << i;
  }
  // The still menu is one frame, shown for its 30 boundaries (a boundary
  // comes when the cost running at it has passed: up to a frame late).
  EXPECT_NEAR(frames[0].end_ms, kMenuShots * kFrameMs, kFrameMs);
  EXPECT_NEAR(frames.back().end_ms, kShots * kFrameMs, kFrameMs);
}

TEST_F(RecordingTest, GifFramesAreTheShotsInThePalette) {
  // The same run twice gives the same pictures: only the recording differs.
  ASSERT_TRUE(Run(ShotScript("shots.webp", true)));
  const std::vector<Frame> changes = Changes(Shots());
  ASSERT_TRUE(Run(ShotScript("r.gif", false)));
  const std::vector<ShownFrame> frames = DecodeGif(dir_ / "r.gif");
  ASSERT_FALSE(frames.empty());
  // Each frame is one of the pictures, in their order (a picture shown for
  // less than 2/100 s may give way to the next), exactly in the screen's colours.
  size_t j = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    while (j < changes.size() && !(frames[i].picture == Nearest(changes[j]))) ++j;
    EXPECT_LT(j, changes.size()) << "frame " << i << " is no picture shown, or out of order";
    EXPECT_GE(frames[i].end_ms - frames[i].start_ms, 20) << "frame " << i;
  }
  EXPECT_GT(frames.size(), changes.size() / 2);
  EXPECT_NEAR(frames[0].end_ms, kMenuShots * kFrameMs, kFrameMs + 10);
  EXPECT_NEAR(frames.back().end_ms, kShots * kFrameMs, kFrameMs + 10);
}

// The times are the virtual times the host is called at, however irregular:
// after a long operation several boundaries come at once, and a window that
// fell behind jumps ahead. Each frame starts at its time rounded, so the
// durations never drift and add up to the time recorded.
TEST_F(RecordingTest, DurationsComeFromVirtualTimeWithTheRoundingCarried) {
  const int64_t t0 = 3'000'000'123;  // any start
  const int64_t frame = 14'285'714;  // a boundary's spacing, with its fraction dropped
  std::vector<int64_t> times;
  for (int k = 0; k < 200; ++k) times.push_back(t0 + k * frame + (k % 5 == 3 ? 6'400'000 : 0));
  times[50] = times[49];                 // two boundaries at once
  for (int k = 120; k < 200; ++k) times[k] += 250'000'000;  // a jump ahead
  // The last picture is shown too briefly to stay: the one before lasts to the end.
  const int64_t stop = times.back() + 1'000'000;
  for (const char* name : {"t.webp", "t.gif"}) {
    SCOPED_TRACE(name);
    glimpt::Display display;
    display.SetMode(glimpt::DisplayMode::Vga320x200x256);
    glimpt::Recording recording(dir_ / name);
    std::vector<int64_t> change_times;
    for (int k = 0; k < 200; ++k) {
      // A change at most boundaries, with stills between.
      if (k % 7 != 6 && k != 50) {
        display.PlotPoint({k, k % 200}, 1 + k % 15);  // never black
        change_times.push_back(times[k] - t0);
      }
      // As a host does: the changes at Present, then the sample.
      recording.NoteChanges(display);
      display.ForgetChanges();
      recording.AtFrameBoundary(times[k], display);
    }
    EXPECT_EQ(recording.frames(), static_cast<int64_t>(change_times.size()));
    recording.FinishAt(stop);
    if (std::string(name) == "t.webp") {
      // Browsers show frames of 10 ms and less for 100 ms: a picture that
      // short gives way to the next, which starts at its time.
      std::vector<double> starts;
      for (int64_t t : change_times) {
        const double ms = std::round(t / 1e6);
        if (starts.empty() || ms - starts.back() >= 11) starts.push_back(ms);
      }
      ASSERT_LT(starts.size(), change_times.size()) << "the times should include short pictures";
      const double end_ms = std::round((stop - t0) / 1e6);
      ASSERT_LT(end_ms - starts.back(), 11);
      starts.pop_back();
      const std::vector<ShownFrame> frames = DecodeWebp(dir_ / name);
      ASSERT_EQ(frames.size(), starts.size());
      for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].start_ms, starts[i]) << "frame " << i;
      EXPECT_EQ(frames.back().end_ms, end_ms);
    } else {
      const std::vector<ShownFrame> frames = DecodeGif(dir_ / name);
      ASSERT_FALSE(frames.empty());
      EXPECT_EQ(frames.back().end_ms, 10 * std::round((stop - t0) / 1e7));
      for (const ShownFrame& f : frames) {
        EXPECT_GE(f.end_ms - f.start_ms, 20) << "a frame at " << f.start_ms << " ms";
        // Each frame starts at a change's time, to the hundredth.
        bool at_a_change = false;
        for (int64_t t : change_times) at_a_change |= f.start_ms == 10 * std::round(t / 1e7);
        EXPECT_TRUE(at_a_change) << "a frame at " << f.start_ms << " ms";
      }
    }
  }
}

// A GIF shorter than the shortest frame still shows its picture for the
// shortest a browser honours; a WebP of one picture is a still.
TEST_F(RecordingTest, ARecordingOfOnePictureLastsAtLeastTheShortestFrame) {
  struct Case {
    const char* name;
    int64_t length_ns;
    double expected_ms;  // 0: a still, no duration
  };
  const Case cases[] = {{"short.gif", 3'000'000, 20}, {"long.gif", 2'000'000'000, 2000},
                        {"short.webp", 3'000'000, 0}, {"long.webp", 2'000'000'000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glimpt::Display display;
    display.SetMode(glimpt::DisplayMode::Vga320x200x256);
    glimpt::Recording recording(dir_ / c.name);
    recording.NoteChanges(display);
    recording.AtFrameBoundary(5'000'000'000, display);
    recording.FinishAt(5'000'000'000 + c.length_ns);
    const bool webp = std::string(c.name).ends_with(".webp");
    if (c.expected_ms == 0) {
      int w = 0, h = 0;
      std::ifstream in(dir_ / c.name, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.substr(12, 4), "VP8L") << "not a still";
      EXPECT_TRUE(WebPGetInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &w, &h));
      EXPECT_EQ(w, kWidth);
      continue;
    }
    const std::vector<ShownFrame> frames = webp ? DecodeWebp(dir_ / c.name) : DecodeGif(dir_ / c.name);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].end_ms, c.expected_ms);
  }
}

TEST_F(RecordingTest, AWholeRunIsRecordedFromTheFirstBoundaryToOneFrameAfterTheLast) {
  const std::string command = "cd '" + dir_.string() + "' && SDL_VIDEODRIVER=dummy '" GLIMPT_BINARY
                              "' --headless --record run.webp --keys 'wait:1s F5 wait:3s'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<ShownFrame> frames = DecodeWebp(dir_ / "run.webp");
  ASSERT_GE(frames.size(), 3u);  // the menu, the clock's seconds, the exit screen
  double total = 0;
  for (const ShownFrame& f : frames) {
    EXPECT_GT(f.end_ms, f.start_ms);
    total += f.end_ms - f.start_ms;
  }
  // About four seconds of script and the program's exit; whole frames.
  EXPECT_GE(total, 4000);
  EXPECT_LT(total, 6000);
}

// Frames that hold only a part of the picture: one pixel at an odd place,
// two far corners at once, upright stripes (rows the same), a colour change
// (all of the picture), alone and with a pixel, a new mode (a new size). Each frame decodes to the picture shown, exactly.
TEST_F(RecordingTest, PartialFramesDecodeToThePicturesShown) {
  using glimpt::DisplayMode;
  const std::vector<std::function<void(glimpt::Display&)>> steps = {
      [](glimpt::Display& d) { d.PlotPoint({1, 1}, 9); },
      [](glimpt::Display& d) { d.PlotPoint({319, 199}, 14); },
      [](glimpt::Display& d) {
        d.PlotPoint({3, 7}, 4);
        d.PlotPoint({317, 5}, 4);
      },
      [](glimpt::Display& d) { d.PlotPoint({3, 7}, 0); },  // back as it was before
      [](glimpt::Display& d) {
        // Upright stripes far apart: many rows the same.
        d.DrawLine({20, 0}, {20, 199}, 5);
        d.DrawLine({21, 0}, {21, 199}, 6);
        d.DrawLine({300, 0}, {300, 199}, 7);
      },
      [](glimpt::Display& d) {
        std::vector<int32_t> palette(256, -1);
        palette[4] = 0x3f;  // one colour of the screen changes
        d.SetPaletteAll(palette);
      },
      [](glimpt::Display& d) { d.DrawLine({11, 150}, {200, 3}, 12); },
      [](glimpt::Display& d) {
        std::vector<int32_t> palette(256, -1);
        palette[12] = 0x3f00;  // a colour changes with a pixel, at once
        d.SetPaletteAll(palette);
        d.PlotPoint({160, 100}, 12);
      },
      [](glimpt::Display& d) {
        d.SetMode(DisplayMode::Vga640x480x16);
        d.PlotPoint({639, 479}, 15);
      },
      [](glimpt::Display& d) { d.PlotPoint({637, 3}, 2); },
  };
  for (const char* name : {"p.webp", "p.gif"}) {
    SCOPED_TRACE(name);
    glimpt::Display display;
    display.SetMode(DisplayMode::Vga320x200x256);
    glimpt::Recording recording(dir_ / name);
    std::vector<Frame> shown;
    const int64_t spacing = 50'000'000;  // long enough for every frame to stay
    for (size_t k = 0; k <= steps.size(); ++k) {
      if (k > 0) steps[k - 1](display);
      recording.NoteChanges(display);
      display.ForgetChanges();
      recording.AtFrameBoundary(static_cast<int64_t>(k) * spacing, display);
      Frame f;
      glimpt::RenderFrame(display, f);
      shown.push_back(f);
    }
    recording.FinishAt(static_cast<int64_t>(steps.size() + 1) * spacing);
    const bool webp = std::string(name) == "p.webp";
    const std::vector<ShownFrame> frames = webp ? DecodeWebp(dir_ / name) : DecodeGif(dir_ / name);
    ASSERT_EQ(frames.size(), shown.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_TRUE(frames[i].picture == (webp ? Sharp(shown[i]) : Nearest(shown[i]))) << "frame " << i;
      EXPECT_EQ(frames[i].start_ms, static_cast<double>(i) * 50);
    }
  }
}

// The recordings' own lossless encoder, through libwebp's decoder: sizes that
// pack indices unevenly, palettes at the limits of each packing, more colours
// than a palette holds, transparency, runs longer than one copy, rows the
// same as the one above, rows that are pieces of one up to three rows above
// shifted up to 8 pixels either way (narrow and wide rows: the encoder looks
// for those copies in two ways).
TEST(QuickLossless, DecodesToExactlyThePixelsGiven) {
  struct Case {
    int w, h, colours;
    int run;  // how often a pixel repeats the one before (in 16)
    int same = 0;  // how often a row repeats the one above (in 16)
    int shifted = 0;  // how often a pixel is that of a row above, shifted (in 16)
  };
  const Case cases[] = {{1, 1, 1, 0},      {3, 5, 2, 0},    {7, 3, 3, 4},     {9, 9, 4, 8},      {33, 17, 5, 8},
                        {31, 2, 16, 2},    {64, 64, 17, 8}, {101, 37, 256, 4}, {80, 60, 257, 4}, {128, 96, 5000, 1},
                        {640, 480, 12, 15}, {5000, 2, 1, 16}, {2, 3000, 3, 15}, {24, 40, 9, 4, 10},
                        {13, 30, 200, 0, 12}, {90, 40, 300, 2, 8}, {40, 30, 300, 2, 0, 12},
                        {12, 20, 300, 2, 0, 12}, {17, 9, 400, 0, 0, 14}, {70, 30, 6, 2, 0, 12},
                        {33, 40, 40, 0, 0, 13}, {640, 60, 1000, 1, 2, 10}};
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", " + std::to_string(c.colours) + " colours");
    std::vector<uint32_t> colours(static_cast<size_t>(c.colours));
    for (uint32_t& colour : colours) colour = random() | 0xff000000u;
    colours[0] = 0;  // transparent, as in a partial frame
    // A stride wider than the picture, as the recorder's rectangles have.
    const int stride = c.w + 3;
    std::vector<uint32_t> pixels(static_cast<size_t>(stride) * c.h, 0xdeadbeef);
    std::vector<uint32_t> expected;
    uint32_t last = colours[0];
    for (int y = 0; y < c.h; ++y) {
      const bool again = y > 0 && static_cast<int>(random() % 16) < c.same;
      // The pixels (x, y) of a shifted row are those dx to the left in the
      // row dy above, counted along the picture as a decoder does.
      const int dy = 1 + static_cast<int>(random() % 3);
      const int dx = static_cast<int>(random() % 17) - 8;
      for (int x = 0; x < c.w; ++x) {
        const long from = static_cast<long>(y - dy) * c.w + x - dx;
        const bool shift = static_cast<int>(random() % 16) < c.shifted;
        if (again) {
          last = pixels[static_cast<size_t>(y - 1) * stride + x];
        } else if (shift && from >= 0 && from < static_cast<long>(expected.size())) {
          last = expected[static_cast<size_t>(from)];
        } else if (static_cast<int>(random() % 16) >= c.run) {
          last = colours[random() % colours.size()];
        }
        pixels[static_cast<size_t>(y) * stride + x] = last;
        expected.push_back(last);
      }
    }
    std::vector<uint8_t> file;
    glimpt::EncodeQuickLossless(pixels.data(), c.w, c.h, stride, file);
    int w = 0, h = 0;
    uint8_t* decoded = WebPDecodeBGRA(file.data(), file.size(), &w, &h);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    EXPECT_EQ(std::memcmp(decoded, expected.data(), expected.size() * 4), 0);
    WebPFree(decoded);
  }
}

}  // namespace
