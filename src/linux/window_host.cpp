#include "linux/window_host.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "display/cp437.h"
#include "display/display.h"
#include "display/frame.h"
#include "linux/block_output.h"
#include "linux/gpu_output.h"
#include "linux/surface_output.h"
#include "linux/x11_blocks.h"
#include "linux/x11_errors.h"
#include "linux/x11_window.h"
#include "runner/fps_overlay.h"
#include "runner/host_error.h"
#include "runner/png_dump.h"
#include "runner/quit_signals.h"
#include "runner/real_time_pacer.h"
#include "runner/screenshot_name.h"
#include "runner/script_player.h"
#include "runner/window_scale.h"

namespace glimpt {

namespace {

using Clock = std::chrono::steady_clock;

// Unpaced, virtual frames come far faster than a screen can show them.
constexpr std::chrono::microseconds kMinUnpacedPresentInterval{1'000'000 / 70};

std::optional<Key> NamedKeyOf(SDL_Keycode sym, bool num_lock) {
  switch (sym) {
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_F5: return Key::F5;
    case SDLK_F6: return Key::F6;
    case SDLK_F7: return Key::F7;
    case SDLK_F8: return Key::F8;
    case SDLK_F9: return Key::F9;
    case SDLK_F10: return Key::F10;
    case SDLK_F11: return Key::F11;
    case SDLK_F12: return Key::F12;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_DELETE: return Key::Delete;
    default: break;
  }
  // Without Num Lock the keypad is the cursor block (with it, the digits
  // come as text input).
  if (num_lock) return std::nullopt;
  switch (sym) {
    case SDLK_KP_8: return Key::Up;
    case SDLK_KP_2: return Key::Down;
    case SDLK_KP_4: return Key::Left;
    case SDLK_KP_6: return Key::Right;
    case SDLK_KP_7: return Key::Home;
    case SDLK_KP_1: return Key::End;
    case SDLK_KP_9: return Key::PageUp;
    case SDLK_KP_3: return Key::PageDown;
    case SDLK_KP_0: return Key::Insert;
    case SDLK_KP_PERIOD: return Key::Delete;
    default: return std::nullopt;
  }
}

bool IsLetterOrDigit(SDL_Keycode sym) { return (sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9); }


[[noreturn]] void FailToOpen(const std::string& why) {
  throw HostError("cannot open a window (" + why + "); use --headless to run without one");
}

}  // namespace

struct WindowHost::Impl {
  SDL_Window* window = nullptr;
  std::unique_ptr<PictureOutput> output;
  // The picture as the window shows it, at its own size, and the part of
  // it that changed since it was last shown.
  Frame frame;
  PixelRect pending;
  uint64_t shown_generation = 0;
  bool video_started = false;
  bool needs_redraw = true;
  bool quit = false;
  bool paced = true;
  bool saver = false;
  RealTimePacer pacer;
  Clock::time_point last_present;
  // Set after a Ctrl or Alt combination was taken from its key-down event,
  // so that the text input X sends for it (Alt+x gives "x") is dropped.
  bool swallow_text = false;
  int screenshot_counter = 0;
  // Where the window goes when it leaves full screen.
  SDL_Rect windowed{};
  ScriptPlayer player;
  std::optional<FpsOverlay> fps;
  std::function<void()> also_finish;  // when the X connection ends

  ~Impl() {
    // The pointer comes back: a root window keeps the cursor it was given.
    if (saver && window) SDL_ShowCursor(SDL_ENABLE);
    output.reset();
    if (window) SDL_DestroyWindow(window);
    if (video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    // The window's errors were the last it could cause, and nothing is left to finish.
    WatchForTheEndOf(0);
    FinishWhenTheXConnectionEnds({});
  }

  void Open(const WindowOptions& options);
  void OpenWindow(const WindowOptions& options, bool gpu);
  void OpenSaverWindow(const SaverTarget& target, bool gpu);
  void OpenOutput(RendererChoice choice, bool gpu);
  void WatchTheXConnection();
  void FinishOnConnectionEnd();
  void PresentPicture(const Display& d);
  void HandleEvent(const SDL_Event& e, const Display& d, std::vector<KeyPress>& presses);
  void HandleKeyDown(const SDL_KeyboardEvent& e, const Display& d, std::vector<KeyPress>& presses);
  void HandleText(const char* utf8, std::vector<KeyPress>& presses);
  void ToggleFullscreen();
  void SaveScreenshot(const Display& d);
};

void WindowHost::Impl::Open(const WindowOptions& options) {
  paced = options.paced;
  if (options.show_fps) fps.emplace();
  // The CPU path draws straight into the window's surface, not through a
  // (possibly CPU-emulated) OpenGL context.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A saver's window id is an X window's, whatever driver the environment asks for.
  if (options.saver) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  // Before SDL's handler, which hands X errors on to it.
  NoteVanishedWindowsFromNowOn();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) FailToOpen(std::string("SDL: ") + SDL_GetError());
  video_started = true;
  // Without a display SDL falls back to drivers that open nothing anyone
  // can see; take those only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!requested || !*requested) &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    FailToOpen("no display found");
  }
  // OpenGL that draws with the CPU costs far more than the CPU path. The
  // frame-rate overlay is drawn by the CPU path only.
  bool gpu = options.renderer == RendererChoice::Gpu && !options.show_fps;
  if (options.renderer == RendererChoice::Auto && !options.show_fps && SessionMayHaveGpu()) {
    const std::string gl_renderer = ProbeGlRenderer();
    gpu = !gl_renderer.empty() && !IsSoftwareRasteriser(gl_renderer);
  }
  if (options.saver) {
    OpenSaverWindow(*options.saver, gpu);
  } else {
    OpenWindow(options, gpu);
  }
  OpenOutput(options.renderer, gpu);
  WatchTheXConnection();
  if (saver) {
    SDL_ShowCursor(SDL_DISABLE);
    // SDL keeps the desktop's screen saver off while it runs; in saver mode we are part of it.
    SDL_EnableScreenSaver();
  } else {
    SDL_StartTextInput();
  }
}

void WindowHost::Impl::OpenOutput(RendererChoice choice, bool gpu) {
  if (gpu) {
    std::string why;
    output = MakeGpuOutput(window, why);
    if (!output && choice == RendererChoice::Gpu) {
      throw HostError("--renderer gpu: cannot draw the window with OpenGL (SDL: " + why + ")");
    }
  }
  // On X11 the CPU path sends the changes from memory of its own; the
  // window's surface (SDL's window-size image) is for the rest, and for the
  // frame-rate overlay, which is drawn over a whole picture.
  if (!output && !fps) {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string why;
    if (driver && std::strcmp(driver, "x11") == 0) {
      std::unique_ptr<WindowBlocks> blocks = OpenX11Blocks(window, why);
      if (blocks) output = MakeBlockOutput(std::move(blocks));
    }
  }
  if (!output) output = MakeSurfaceOutput(window);
}

// Once the window and its output are open, so that the handlers are ours,
// not SDL's: the window that another program may destroy, and the
// connection that may end under the program.
void WindowHost::Impl::WatchTheXConnection() {
  const unsigned long x_window = X11WindowOf(window);
  if (x_window == 0) return;
  WatchForTheEndOf(x_window);
  FinishWhenTheXConnectionEnds([this] { FinishOnConnectionEnd(); });
}

// What a run has made so far is written before the process ends: Xlib
// lets no call return once the connection has gone.
void WindowHost::Impl::FinishOnConnectionEnd() {
  try {
    player.EndRecordings();
  } catch (const HostError& e) {
    std::fprintf(stderr, "glimpt10: %s\n", e.what());
  }
  if (also_finish) also_finish();
}

void WindowHost::Impl::OpenWindow(const WindowOptions& options, bool gpu) {
  SDL_Rect usable{};
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
  const WindowScale chosen = ChooseWindowScale(options.scale, known ? usable.w : 0, known ? usable.h : 0);
  if (!chosen.note.empty()) std::fprintf(stderr, "glimpt10: %s\n", chosen.note.c_str());
  const int scale = chosen.scale;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (gpu) flags |= SDL_WINDOW_OPENGL;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow("Glimpt 10", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * kWindowBaseWidth,
                            scale * kWindowBaseHeight, flags);
  if (!window) FailToOpen(std::string("SDL: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window, kWindowBaseWidth / 4, kWindowBaseHeight / 4);
  windowed = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * kWindowBaseWidth, scale * kWindowBaseHeight};
  PlaceWithoutWindowManager(window, windowed);
}

// The picture fills the window at 4:3, letterboxed, whatever its shape. SDL
// takes no events from a window it did not create, so its size stays the one
// it had at the start, as screen savers' windows do.
void WindowHost::Impl::OpenSaverWindow(const SaverTarget& target, bool gpu) {
  saver = true;
  if (gpu) SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
  const uint64_t id = SaverWindowId(target);
  window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(id)));
  if (!window) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(id));
    throw HostError(std::string("cannot draw into the X window ") + hex + " (SDL: " + SDL_GetError() + ")");
  }
}

// The one way a picture reaches the window: the changed part of the shown
// page drawn into the frame, and only what really changed sent on.
void WindowHost::Impl::PresentPicture(const Display& d) {
  const FrameChanges changed = RenderFrameArea(d, frame, pending);
  pending = {};
  output->Show(frame, changed, needs_redraw, fps ? &*fps : nullptr);
  needs_redraw = false;
}

void WindowHost::Impl::HandleEvent(const SDL_Event& e, const Display& d, std::vector<KeyPress>& presses) {
  switch (e.type) {
    case SDL_QUIT:
      quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
          e.window.event == SDL_WINDOWEVENT_SHOWN) {
        needs_redraw = true;
      }
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(e.key, d, presses);
      break;
    case SDL_TEXTINPUT:
      HandleText(e.text.text, presses);
      break;
    default:
      break;
  }
}

void WindowHost::Impl::HandleKeyDown(const SDL_KeyboardEvent& e, const Display& d, std::vector<KeyPress>& presses) {
  const SDL_Keycode sym = e.keysym.sym;
  const Uint16 mod = e.keysym.mod;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  swallow_text = false;
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && alt) {
    if (!e.repeat) ToggleFullscreen();
    return;
  }
  if (sym == SDLK_PRINTSCREEN) {
    if (!e.repeat) SaveScreenshot(d);
    return;
  }
  if (const std::optional<Key> key = NamedKeyOf(sym, (mod & KMOD_NUM) != 0)) {
    presses.push_back(KeyPress{*key, 0, shift, ctrl, alt});
    return;
  }
  // Ctrl and Alt combinations give no text input of their own.
  if ((ctrl || alt) && IsLetterOrDigit(sym)) {
    char c = static_cast<char>(sym);
    if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    presses.push_back(KeyPress{Key::Character, c, shift, ctrl, alt});
    swallow_text = true;
  }
}

void WindowHost::Impl::HandleText(const char* utf8, std::vector<KeyPress>& presses) {
  if (std::exchange(swallow_text, false)) return;
  for (char c : Cp437FromUtf8(utf8)) {
    if (static_cast<unsigned char>(c) >= 0x20) presses.push_back(KeyPress{Key::Character, c});
  }
}

void WindowHost::Impl::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) {
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.w, &windowed.h);
  }
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  PlaceWithoutWindowManager(window, windowed);
  needs_redraw = true;
}

void WindowHost::Impl::SaveScreenshot(const Display& d) {
  const std::filesystem::path name = NextScreenshotName({}, screenshot_counter);
  try {
    WritePngScreenshot(d, name);
    std::printf("glimpt10: screenshot saved as %s\n", name.c_str());
    std::fflush(stdout);
  } catch (const HostError& e) {
    // A screenshot that fails must not end the program the user watches.
    std::fprintf(stderr, "glimpt10: %s\n", e.what());
  }
}

WindowHost::WindowHost(const WindowOptions& options, std::vector<ScriptStep> script) : impl_(std::make_unique<Impl>()) {
  impl_->player = ScriptPlayer(std::move(script));
  impl_->Open(options);
}

WindowHost::~WindowHost() = default;

void WindowHost::Present(const Display& display) {
  impl_->player.NoteChanges(display);
  // The display reports each boundary's changes once; a picture not shown
  // now keeps them for later.
  impl_->pending = UnionOf(impl_->pending, FrameAreaOf(display, display.changes()));
  if (display.generation() == impl_->shown_generation && !impl_->needs_redraw &&
      !(impl_->fps && impl_->fps->Due(Clock::now()))) {
    return;
  }
  // Nobody sees a hidden window, nor one that is gone; a hidden one is drawn again when restored.
  if (WatchedWindowVanished()) return;
  if (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return;
  const Clock::time_point now = Clock::now();
  if (!impl_->paced && now - impl_->last_present < kMinUnpacedPresentInterval) return;  // shown at a later frame
  impl_->last_present = now;
  impl_->shown_generation = display.generation();
  impl_->PresentPicture(display);
}

int64_t WindowHost::Pace(int64_t virtual_ns) {
  Impl& s = *impl_;
  if (!s.paced) return virtual_ns;
  const RealTimePacer::Step step = s.pacer.Next(virtual_ns, Clock::now());
  if (step.wait_until) std::this_thread::sleep_until(*step.wait_until);
  return step.virtual_ns;
}

void WindowHost::TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) {
  SDL_Event e;
  // A Print Screen among the events saves this display.
  while (SDL_PollEvent(&e)) impl_->HandleEvent(e, display, presses);
  // Nobody sees the run any more: it ends as a failure of the host. (A
  // screen saver's window going is the saver's normal end: QuitRequested.)
  if (WatchedWindowVanished() && !impl_->saver) throw HostError("the window was destroyed by another program");
  // After the script ends the window stays, with the user at the keys.
  impl_->player.AtFrameBoundary(virtual_ns, display, presses);
}

// SIGTERM (a screen saver ending us) and SIGINT count as closing the window,
// and so does a screen saver destroying its window.
bool WindowHost::QuitRequested() const {
  return impl_->quit || impl_->player.quit() || QuitSignalReceived() || (impl_->saver && WatchedWindowVanished());
}

bool WindowHost::Interactive() const { return !impl_->saver; }

ScriptPlayer& WindowHost::script_player() { return impl_->player; }

void WindowHost::AlsoFinishWhenTheDisplayEnds(std::function<void()> finish) { impl_->also_finish = std::move(finish); }

}  // namespace glimpt
