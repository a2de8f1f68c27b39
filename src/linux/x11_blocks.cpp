#include "linux/x11_blocks.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

namespace glimpt {

namespace {

// Room for the changes of a busy picture at any screen size, small enough
// to stay in the caches between being written and being read.
constexpr int64_t kMinCapacity = int64_t{1} << 19;
// Blocks start on cache lines.
constexpr int64_t kAlign = 16;

// Only a server on this machine sees our shared memory; one reached through
// the network (ssh's forwarding among them) might even see another segment
// of the same number.
bool IsLocalDisplay(const char* name) {
  if (!name) return false;
  const std::string_view n(name);
  return n.starts_with(':') || n.starts_with("unix:") || n.starts_with('/');
}

bool attach_failed = false;
int NoteAttachError(::Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

class X11Blocks : public WindowBlocks {
 public:
  X11Blocks(SDL_Window* window, ::Display* display, Window x_window)
      : window_(window), display_(display), x_window_(x_window) {}

  ~X11Blocks() override {
    if (gc_) XFreeGC(display_, gc_);
    if (attached_) {
      XShmDetach(display_, &shm_);
      XSync(display_, False);  // the server lets go of the segment before we do
    }
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
    if (pixels_) shmdt(pixels_);
  }
  X11Blocks(const X11Blocks&) = delete;
  X11Blocks& operator=(const X11Blocks&) = delete;

  // False, with the reason in why, where the server cannot take our blocks.
  bool Open(std::string& why) {
    if (!IsLocalDisplay(DisplayString(display_))) return Fail(why, "the X server is not on this machine");
    if (!XShmQueryExtension(display_)) return Fail(why, "the X server has no MIT-SHM");
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, x_window_, &attributes)) return Fail(why, "no window attributes");
    // TrueColor, or DirectColor as SDL may pick on a server that offers it
    // (it gives the window a colour map that leaves values as they are).
    const Visual* v = attributes.visual;
    if (attributes.depth != 24 || !v || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
      return Fail(why, "the window's pixels are not 24-bit RGB");
    }
    image_ = XShmCreateImage(display_, attributes.visual, 24, ZPixmap, nullptr, &shm_, 1, 1);
    if (!image_) return Fail(why, "XShmCreateImage failed");
    // Our pixels go as they lie in memory.
    if (image_->bits_per_pixel != 32 ||
        image_->byte_order != (std::endian::native == std::endian::little ? LSBFirst : MSBFirst)) {
      return Fail(why, "the server's images are not 32-bit pixels in our byte order");
    }
    capacity_ = std::max<int64_t>(kMinCapacity, int64_t{WidthOfScreen(attributes.screen)} * 32);
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(capacity_) * 4, IPC_CREAT | 0600);
    if (shm_.shmid < 0) return Fail(why, "no shared memory");
    void* at = shmat(shm_.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
      shmctl(shm_.shmid, IPC_RMID, nullptr);
      return Fail(why, "cannot map the shared memory");
    }
    pixels_ = static_cast<uint32_t*>(at);
    shm_.shmaddr = static_cast<char*>(at);
    shm_.readOnly = True;
    // A server that cannot reach the segment answers BadAccess, and only
    // asynchronously: catch it here rather than in the handler that ends the program.
    XSync(display_, False);
    attach_failed = false;
    const auto previous = XSetErrorHandler(NoteAttachError);
    const Status status = XShmAttach(display_, &shm_);
    XSync(display_, False);
    XSetErrorHandler(previous);
    // Gone once both sides let go of it, however the program ends.
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    if (!status || attach_failed) return Fail(why, "the X server cannot attach our shared memory");
    attached_ = true;
    XGCValues values{};
    values.foreground = 0;  // black, in a 24-bit TrueColor visual
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, x_window_, GCForeground | GCGraphicsExposures, &values);
    return gc_ != nullptr || Fail(why, "XCreateGC failed");
  }

  void Size(int& width, int& height) override { SDL_GetWindowSize(window_, &width, &height); }
  int64_t Capacity() const override { return capacity_; }

  uint32_t* Reserve(int width, int height) override {
    const int64_t n = int64_t{width} * height;
    if (width <= 0 || height <= 0 || n > capacity_) return nullptr;
    if (used_ + n > capacity_) {
      // The ring comes round: the server must have read all it was sent.
      XSync(display_, False);
      used_ = 0;
    }
    block_ = used_;
    block_width_ = width;
    block_height_ = height;
    used_ = std::min(capacity_, (used_ + n + kAlign - 1) / kAlign * kAlign);
    return pixels_ + block_;
  }

  void Send(int x, int y) override {
    // The image header describes the block alone: XShmPutImage sends its
    // place in the segment and its size, and the server reads only that.
    image_->width = block_width_;
    image_->height = block_height_;
    image_->bytes_per_line = block_width_ * 4;
    image_->data = reinterpret_cast<char*>(pixels_ + block_);
    XShmPutImage(display_, x_window_, gc_, image_, 0, 0, x, y, static_cast<unsigned>(block_width_),
                 static_cast<unsigned>(block_height_), False);
  }

  void FillBlack(int x, int y, int width, int height) override {
    if (width > 0 && height > 0) {
      XFillRectangle(display_, x_window_, gc_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
  }

  void Flush() override { XFlush(display_); }

 private:
  static bool Fail(std::string& why, const char* what) {
    why = what;
    return false;
  }

  SDL_Window* window_;
  ::Display* display_;
  Window x_window_;
  GC gc_ = nullptr;
  XShmSegmentInfo shm_{};
  bool attached_ = false;
  XImage* image_ = nullptr;
  uint32_t* pixels_ = nullptr;
  int64_t capacity_ = 0, used_ = 0;
  int64_t block_ = 0;
  int block_width_ = 0, block_height_ = 0;
};

}  // namespace

std::unique_ptr<WindowBlocks> OpenX11Blocks(SDL_Window* window, std::string& why) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    why = "not an X11 window";
    return nullptr;
  }
  auto blocks = std::make_unique<X11Blocks>(window, info.info.x11.display, info.info.x11.window);
  if (!blocks->Open(why)) return nullptr;
  return blocks;
}

}  // namespace glimpt
