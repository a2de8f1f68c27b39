// The browser host: shows the picture on the page's canvas, paces virtual
// time to real time by yielding to the browser at frame boundaries, and
// takes the page's key-down events. With a key script the run ends when the
// script does, as a headless run does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/frame.h"
#include "display/pixel_rect.h"
#include "display/scaler.h"
#include "runner/key_script.h"
#include "runner/script_player.h"
#include "machine/host_link.h"
#include "web/local_storage_store.h"

namespace glimpt {

struct WebHostOptions {
  bool paced = true;  // false (speed=max): run as fast as the browser lets it
  bool check_canvas = false;  // see PageOptions::check_canvas
};

class WebHost : public Host {
 public:
  // Starts taking the page's key events.
  WebHost(const WebHostOptions& options, std::vector<ScriptStep> script);
  // Gives the keys back to the browser.
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void Present(const Display& display) override;
  int64_t Pace(int64_t virtual_ns) override;
  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override;
  bool QuitRequested() const override;
  void IdleUntilKey() override { idle_until_key_ = true; }
  // Someone watches the page, unless a key script runs it.
  bool Interactive() const override { return !has_script_; }
  FileStore& Files() override { return files_; }
  LocalStorageFileStore& storage() { return files_; }

  // Shows the picture now, changed or not (the last one of a run).
  void PresentNow(const Display& display);
  // Takes one key press from the page.
  void Press(const KeyPress& press) { pending_.push_back(press); }
  // With check_canvas: how many pictures were checked, how many of them the
  // canvas did not show exactly, and where the first one differed.
  std::string CanvasCheckReport() const;

 private:
  // Draws the parts of the picture that differ from the one shown; false when none did.
  bool Draw(const Display& display);
  // Scales the parts of the picture that changed (all of it when whole) into the
  // canvas's pixels and hands them to the page.
  bool SendChanges(const FrameChanges& changes, bool whole);
  // Lets the browser run its events and draw for at least ms milliseconds.
  void Yield(double ms);
  // Sleeps until a key comes or the page must be drawn again (resized, shown).
  void SleepUntilWoken();
  // Compares the canvas with the display's picture rendered whole and
  // scaled whole, as the window scales it.
  void CheckCanvas(const Display& display);

  bool paced_;
  bool has_script_;
  ScriptPlayer player_;
  std::vector<KeyPress> pending_;
  LocalStorageFileStore files_;

  // The picture as last rendered; only the parts the display reports changed
  // are rendered again.
  Frame frame_;
  PixelRect pending_area_;  // changed since the picture was last drawn
  uint64_t shown_generation_ = 0;
  bool drawn_once_ = false;
  // The canvas holds the picture at the size it has on screen, in device
  // pixels, scaled as the window scales it; the browser only copies it.
  SharpScaler scaler_;
  int canvas_width_ = 0;
  int canvas_height_ = 0;
  int scaled_from_width_ = 0;
  int scaled_from_height_ = 0;
  std::vector<uint32_t> rgba_;        // the canvas's pixels, RGBA in memory
  std::vector<PixelRect> to_put_;       // the canvas's parts they scaled into, joined where cheaper
  std::vector<int32_t> canvas_rects_;  // x, y, width, height of each part of the canvas to put

  bool check_canvas_ = false;
  int64_t checked_ = 0;
  int64_t differing_ = 0;
  std::string first_difference_;

  bool pacing_started_ = false;
  double real_origin_ms_ = 0;
  int64_t virtual_origin_ns_ = 0;
  double last_yield_ms_ = 0;
  double last_present_ms_ = -1e9;
  int unchanged_frames_ = 0;  // frames since the picture last changed or a key came
  bool idle_until_key_ = false;  // the coming Pace may sleep until a key: see Host::IdleUntilKey
};

}  // namespace glimpt
