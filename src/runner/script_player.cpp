/*
 * Steps through a key script at frame boundaries and feeds up to two recordings, one opened by the
 * script and one for the whole run. Due steps run until one of them ends the turn, and then the
 * recordings take the frame. A wait outlasts its boundary as a flag with a deadline and a frame
 * count.
 */
#include "runner/script_player.h"

#include <optional>
#include <utility>

#include "runner/host_error.h"
#include "runner/png_dump.h"
#include "runner/text_dump.h"

namespace glimpt {

void ScriptPlayer::AtFrameBoundary(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) {
  PlayDue(virtual_ns, display, presses);
  if (script_recording_) script_recording_->AtFrameBoundary(virtual_ns, display);
  if (run_recording_) run_recording_->AtFrameBoundary(virtual_ns, display);
}

void ScriptPlayer::NoteChanges(const Display& display) {
  if (script_recording_) script_recording_->NoteChanges(display);
  if (run_recording_) run_recording_->NoteChanges(display);
}

void ScriptPlayer::EndRecordings() {
  // Taken out of the members first, so a second call finds nothing left to finish.
  std::unique_ptr<FrameRecorder> recordings[] = {std::move(script_recording_), std::move(run_recording_)};
  std::optional<HostError> first_error;
  for (std::unique_ptr<FrameRecorder>& recording : recordings) {
    if (!recording) continue;
    try {
      recording->Finish();
    } catch (const HostError& e) {
      // Held back so that the other recording is still finished; only the first error is thrown.
      if (!first_error) first_error = e;
    }
  }
  if (first_error) throw *first_error;
}

void ScriptPlayer::PlayDue(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) {
  if (quit_ || finished_) return;
  if (waiting_) {
    // A wait of 3 frames begun at boundary n returns here at n+1 and n+2 and goes on at n+3. A
    // time wait has a count of 0 and meets only the deadline below.
    if (frames_left_ > 0 && --frames_left_ > 0) return;
    if (virtual_ns < wait_until_ns_) return;
    waiting_ = false;
  }
  while (!quit_) {
    if (next_ >= steps_.size()) {
      finished_ = true;
      return;
    }
    if (!Play(steps_[next_++], virtual_ns, display, presses)) return;
  }
}

bool ScriptPlayer::Play(const ScriptStep& step, int64_t virtual_ns, const Display& display,
                        std::vector<KeyPress>& presses) {
  switch (step.kind) {
    case ScriptStep::Kind::Press:
      presses.push_back(step.press);
      // Ending the turn here keeps it to one press per boundary.
      return false;
    case ScriptStep::Kind::WaitTime:
      if (step.wait_ns <= 0) return true;
      waiting_ = true;
      wait_until_ns_ = virtual_ns + step.wait_ns;
      frames_left_ = 0;
      return false;
    case ScriptStep::Kind::WaitFrames:
      if (step.wait_frames <= 0) return true;
      waiting_ = true;
      wait_until_ns_ = 0;
      frames_left_ = step.wait_frames;
      return false;
    case ScriptStep::Kind::Shot:
      WritePngScreenshot(display, step.file);
      return true;
    case ScriptStep::Kind::Text:
      WriteTextDump(display, step.file);
      return true;
    case ScriptStep::Kind::RecordStart:
      if (!open_recording_) throw HostError("cannot record to " + step.file + ": this build of the program records nothing");
      script_recording_ = open_recording_(step.file);
      return true;
    case ScriptStep::Kind::RecordStop:
      // The member is emptied before finishing, so EndRecordings cannot finish this recording
      // again, even after a throw.
      if (script_recording_) std::exchange(script_recording_, nullptr)->FinishAt(virtual_ns);
      return true;
    case ScriptStep::Kind::Quit:
      quit_ = true;
      return false;
  }
  return false;
}

}  // namespace glimpt
