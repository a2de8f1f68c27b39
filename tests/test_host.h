// A host for tests: delivers scripted key presses at chosen frame boundaries
// and never sleeps.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#ifdef _WIN32
#include "win/win_file_store.h"
#else
#include "linux/posix_file_store.h"
#endif
#include "machine/host_link.h"
#include "machine/keys.h"
#include "test_support.h"

namespace glimpt::testing {

class TestHost : public Host {
 public:
  // Delivers press at frame boundary `frame` (1 is the first boundary), or
  // at the next boundary when that one has passed.
  void PressAt(int64_t frame, KeyPress press) { presses_.emplace_back(frame, press); }
  void PressAt(int64_t frame, Key key) { PressAt(frame, KeyPress{key}); }
  void TypeAt(int64_t frame, char c) { PressAt(frame, KeyPress{Key::Character, c}); }
  // Runs action at boundary `frame` (e.g. to change a file behind the program's back).
  void DoAt(int64_t frame, std::function<void()> action) { actions_.emplace_back(frame, std::move(action)); }
  // Ends the program (as closing the window does) at boundary `frame`.
  void QuitAt(int64_t frame) { quit_frame_ = frame; }

  void Present(const Display& display) override {
    if (display.generation() != last_generation_) {
      last_generation_ = display.generation();
      ++presented_;
    }
  }
  int64_t Pace(int64_t virtual_ns) override {
    idle_paces_.push_back(std::exchange(idle_until_key_, false));
    return virtual_ns;
  }
  void IdleUntilKey() override { idle_until_key_ = true; }
  void TakeInput(int64_t, const Display&, std::vector<KeyPress>& out) override {
    ++frames_;
    for (auto& [frame, action] : actions_) {
      if (action && frame <= frames_) std::exchange(action, nullptr)();
    }
    while (!presses_.empty() && presses_.front().first <= frames_) {
      out.push_back(presses_.front().second);
      presses_.pop_front();
    }
  }
  bool QuitRequested() const override { return quit_frame_ >= 0 && frames_ >= quit_frame_; }
  bool HasF11Key() const override { return has_f11_; }
  FileStore& Files() override { return files_; }

  bool has_f11_ = true;
  int64_t frames() const { return frames_; }
  int64_t presented() const { return presented_; }
  // For each boundary so far, whether IdleUntilKey came before its Pace.
  const std::vector<bool>& idle_paces() const { return idle_paces_; }

 private:
  std::deque<std::pair<int64_t, KeyPress>> presses_;
  std::vector<std::pair<int64_t, std::function<void()>>> actions_;
  int64_t frames_ = 0;
  int64_t quit_frame_ = -1;
  int64_t presented_ = 0;
  uint64_t last_generation_ = ~0ull;
  bool idle_until_key_ = false;
  std::vector<bool> idle_paces_;
#ifdef _WIN32
  WinFileStore files_;
#else
  PosixFileStore files_;
#endif
};

}  // namespace glimpt::testing
