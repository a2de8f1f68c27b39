// The least an X server can be asked to do to change a band of the screen on
// every frame: a client of its own that, at 70 frames a second, either fills
// the band with one colour (the server writes the pixels and reads nothing)
// or sends it from shared memory written with stores that bypass the caches
// (as the window's picture is sent). What the window costs for an effect that
// changes as much can come no lower than these.
// Usage: xvfb_floor fill|put WIDTH HEIGHT BAND_PERCENT (runs until killed)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: xvfb_floor fill|put WIDTH HEIGHT BAND_PERCENT\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]), percent = std::atoi(argv[4]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0, 0);
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  // The picture area of a 4:3 picture letterboxed into the screen, and the band of it.
  const int picture_width = height * 4 / 3, picture_x = (width - picture_width) / 2;
  const int band = picture_width * percent / 100;
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                  nullptr, &shm, band, height);
  shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(display, &shm);
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  auto next = std::chrono::steady_clock::now();
  for (uint32_t frame = 0;; ++frame) {
    // The band moves as a sweep does, a band's width a frame.
    const int x = picture_x + static_cast<int>((static_cast<int64_t>(frame) * band) % (picture_width - band + 1));
    const uint32_t colour = (frame * 0x050301u) & 0xFFFFFFu;
    if (mode == "fill") {
      XSetForeground(display, gc, colour);
      XFillRectangle(display, window, gc, x, 0, band, height);
    } else {
      for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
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
      XShmPutImage(display, window, gc, image, 0, 0, x, 0, band, height, False);
    }
    XSync(display, False);
    next += std::chrono::microseconds(1'000'000 / 70);
    std::this_thread::sleep_until(next);
  }
}
