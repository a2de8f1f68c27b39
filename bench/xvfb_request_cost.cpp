// What one XShmPutImage request costs the X server beside the pixels it
// carries: a client that sends, as fast as the server answers, frames of
// COUNT blocks of W x H pixels each from shared memory (each frame ended
// with XSync), and prints the server's and its own CPU time per frame.
// Frames of 100 small blocks against one block of as many pixels tell the
// cost of a request apart from that of its pixels and rows.
// Usage: xvfb_request_cost XVFB_PID FRAMES COUNT W H   (DISPLAY: the Xvfb)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// User and system CPU seconds of a process, from /proc.
double CpuSecondsOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  double user = 0, system = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) user = std::stod(field);
    if (i == 15) system = std::stod(field);
  }
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: xvfb_request_cost XVFB_PID FRAMES COUNT W H\n");
    return 2;
  }
  const int server = std::atoi(argv[1]), frames = std::atoi(argv[2]), count = std::atoi(argv[3]);
  const int w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  if (w < 1 || h < 1 || w >= width || h >= height || count < 1 || frames < 1) return 2;
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0, 0);
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                  nullptr, &shm, width, height);
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
  shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = True;
  XShmAttach(display, &shm);
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  std::memset(image->data, 0x5A, bytes);
  XSync(display, False);
  const double server_before = CpuSecondsOf(server), own_before = OwnCpuSeconds();
  for (int f = 0; f < frames; ++f) {
    // Blocks spread over the window, in new places each frame.
    for (int k = 0; k < count; ++k) {
      const int x = (k * 37 + f * 13) % (width - w), y = (k * 53 + f * 7) % (height - h);
      XShmPutImage(display, window, gc, image, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), False);
    }
    XSync(display, False);
  }
  const double server_us = (CpuSecondsOf(server) - server_before) / frames * 1e6;
  const double own_us = (OwnCpuSeconds() - own_before) / frames * 1e6;
  std::printf("%5d x %4d x %-4d %10.1f %10.1f\n", count, w, h, server_us, own_us);
  return 0;
}
