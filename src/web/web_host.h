// The browser host: shows the picture on the page's canvas, paces virtual
// time to real time by yielding to the browser at frame boundaries, and
// takes the page's key-down events. With a key script the run ends when the
// script does, as a headless run does.
#pragma once

#include <cstdint>
#include <vector>

#include "display/frame.h"
#include "host/key_script.h"
#include "host/script_player.h"
#include "machine/host_link.h"
#include "web/local_storage_store.h"

namespace glimpt {

struct WebHostOptions {
  bool paced = true;  // false (speed=max): run as fast as the browser lets it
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
  // Someone watches the page, unless a key script runs it.
  bool Interactive() const override { return !has_script_; }
  FileStore& Files() override { return files_; }
  LocalStorageFileStore& storage() { return files_; }

  // Shows the picture now, changed or not (the last one of a run).
  void PresentNow(const Display& display);
  // Takes one key press from the page.
  void Press(const KeyPress& press) { pending_.push_back(press); }

 private:
  // Draws the parts of the picture that differ from the one shown; false when none did.
  bool Draw(const Display& display);
  // Finds the strips of the rendered frame that differ from shown_ and takes them into shown_.
  void FindChangedStrips();
  // Scales the changed strips by whole numbers into packed_ and hands them to the page.
  void SendChangedStrips(int scale_x, int scale_y);
  // Lets the browser run its events and draw for at least ms milliseconds.
  void Yield(double ms);

  bool paced_;
  bool has_script_;
  ScriptPlayer player_;
  std::vector<KeyPress> pending_;
  LocalStorageFileStore files_;

  Frame frame_;
  std::vector<uint32_t> shown_;  // the picture on the canvas, XRGB as rendered
  int shown_width_ = 0;
  int shown_height_ = 0;
  uint64_t shown_generation_ = 0;
  bool drawn_once_ = false;
  std::vector<int32_t> changed_rects_;  // x, y, width, height of each changed strip, in picture pixels
  std::vector<int32_t> canvas_rects_;   // the same on the canvas, scaled, and where its pixels start in packed_
  std::vector<uint32_t> packed_;        // the scaled pixels of the changed strips, one after the other

  bool pacing_started_ = false;
  double real_origin_ms_ = 0;
  int64_t virtual_origin_ns_ = 0;
  double last_yield_ms_ = 0;
  double last_present_ms_ = -1e9;
  int unchanged_frames_ = 0;  // frames since the picture last changed or a key came
};

}  // namespace glimpt
