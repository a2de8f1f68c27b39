// Plays a key script at the frame boundaries of virtual time, for either
// host: a key press, then one frame before the next step; a wait lets the
// program run; shot: and text: write at once; quit (or, for a host that
// ends with its script, the end of the script) asks the program to end.
// record: and record:stop start and end a recording; recordings sample the
// display at every boundary after the steps due there have been played.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/display.h"
#include "machine/keys.h"
#include "runner/key_script.h"
#include "runner/frame_recorder.h"

namespace glimpt {

class ScriptPlayer {
 public:
  ScriptPlayer() = default;
  explicit ScriptPlayer(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

  // Plays the script at one frame boundary: appends the key press due now,
  // if any, and writes the dumps due now from display. Throws HostError
  // when a dump or a recording cannot be written.
  void AtFrameBoundary(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses);
  // Passes the display's changes on to the recordings; the host calls it
  // from Present.
  void NoteChanges(const Display& display);

  // Lets record: steps open recordings; without it they fail with a HostError.
  void set_recorder_factory(RecorderFactory open) { open_recording_ = open; }
  // Records the whole run (--record), from the next boundary on.
  void RecordWholeRun(std::unique_ptr<FrameRecorder> recording) { run_recording_ = std::move(recording); }
  // Ends the recordings still running, at the end of the program, and writes
  // them; throws HostError (after writing every one that can be).
  void EndRecordings();

  // True once a quit step has been played.
  bool quit() const { return quit_; }
  // True once a boundary found no step left to play (a key press is followed
  // by one frame before that).
  bool finished() const { return finished_; }

 private:
  // Plays one step; true when the next step is due at the same boundary.
  bool Play(const ScriptStep& step, int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses);

  // Plays the steps due at this boundary.
  void PlayDue(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses);

  std::vector<ScriptStep> steps_;
  RecorderFactory open_recording_ = nullptr;
  std::unique_ptr<FrameRecorder> script_recording_;
  std::unique_ptr<FrameRecorder> run_recording_;
  size_t next_ = 0;
  bool quit_ = false;
  bool finished_ = false;
  bool waiting_ = false;
  int64_t wait_until_ns_ = 0;
  int64_t frames_left_ = 0;
};

}  // namespace glimpt
