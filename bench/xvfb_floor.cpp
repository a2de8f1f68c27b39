// The least an X server can be asked to do to change part of the screen on
// every frame: a client of its own that, at 70 frames a second (or fps),
// either fills a band of the picture with one colour (the server writes the
// pixels and reads nothing) or sends it from shared memory written with
// stores that bypass the caches (as the window's picture is sent), or sends
// one block of a given number of pixels in a given number of rows the same
// way (the floor for an effect that changes that many of the window's pixels
// in that many rows a frame: the server's work goes by both). What the
// window costs for an effect that changes as much can come no lower than these.
// Usage: xvfb_floor fill|put WIDTH HEIGHT BAND_PERCENT
//        xvfb_floor block WIDTH HEIGHT PIXELS ROWS [FPS]       (runs until killed)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  const bool block = mode == "block";
  if (!(block ? argc == 6 || argc == 7 : argc == 5)) {
    std::fprintf(stderr, "usage: xvfb_floor fill|put WIDTH HEIGHT BAND_PERCENT\n"
                         "       xvfb_floor block WIDTH HEIGHT PIXELS ROWS [FPS]\n");
    return 2;
  }
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  const double fps = argc == 7 ? std::atof(argv[6]) : 70;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0, 0);
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  // The picture area of a 4:3 picture letterboxed into the screen, and the
  // band of it (or the block).
  const int picture_width = height * 4 / 3, picture_x = (width - picture_width) / 2;
  int band = picture_width * std::atoi(argv[4]) / 100, band_height = height;
  if (block) {
    const int64_t pixels = std::max<int64_t>(1, std::atoll(argv[4]));
    band_height = std::clamp(std::atoi(argv[5]), 1, height);
    band = std::clamp(static_cast<int>((pixels + band_height - 1) / band_height), 1, picture_width);
  }
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                  nullptr, &shm, band, band_height);
  shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * band_height, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(display, &shm);
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  auto next = std::chrono::steady_clock::now();
  for (uint32_t frame = 0;; ++frame) {
    // The band moves as a sweep does, a band's width a frame; a block goes
    // down as well.
    const int x = picture_x + static_cast<int>((static_cast<int64_t>(frame) * band) % (picture_width - band + 1));
    const int y = static_cast<int>((static_cast<int64_t>(frame) * 7) % (height - band_height + 1));
    const uint32_t colour = (frame * 0x050301u) & 0xFFFFFFu;
    if (mode == "fill") {
      XSetForeground(display, gc, colour);
      XFillRectangle(display, window, gc, x, y, band, band_height);
    } else {
      for (int row_y = 0; row_y < band_height; ++row_y) {
        auto* row = reinterpret_cast<uint32_t*>(image->data + static_cast<size_t>(row_y) * image->bytes_per_line);
        int i = 0;
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(static_cast<int>(colour));
        for (; i < band && (reinterpret_cast<uintptr_t>(row + i) & 15) != 0; ++i) row[i] = colour;
        for (; i + 4 <= band; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(row + i), v);
#endif
        for (; i < band; ++i) row[i] = colour;
      }
#if defined(__SSE2__)
      _mm_sfence();
#endif
      XShmPutImage(display, window, gc, image, 0, 0, x, y, band, band_height, False);
    }
    XSync(display, False);
    next += std::chrono::microseconds(static_cast<int64_t>(1e6 / fps));
    std::this_thread::sleep_until(next);
  }
}
