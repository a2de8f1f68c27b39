// What the key script and its player need of recordings, apart from the
// encoders: the hosts that share the player (the web page, Windows) build
// without them, and a host that records hands the player a way to open one.
#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "display/display.h"

namespace glimpt {

// True for the names a recording can be written to: FILE.webp or FILE.gif
// (any case), with a name before the extension.
inline bool IsRecordingName(std::string_view file) {
  const size_t slash = file.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string extension(name.substr(dot));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".webp" || extension == ".gif";
}

// A recording as the player drives it.
class FrameRecorder {
 public:
  virtual ~FrameRecorder() = default;
  // Takes note of what changed on the shown page since the last call; the
  // host calls it wherever it is shown the display (Host::Present), before
  // the display forgets its changes.
  virtual void NoteChanges(const Display& display) = 0;
  // Samples the display at a frame boundary; the first call starts the recording.
  virtual void AtFrameBoundary(int64_t virtual_ns, const Display& display) = 0;
  // Ends the recording at end_ns (what is shown from then on is not part of
  // it) and writes the file. Throws HostError.
  virtual void FinishAt(int64_t end_ns) = 0;
  // Ends the recording one frame after the last boundary and writes the file.
  virtual void Finish() = 0;
};

// Opens a recording of file (a name IsRecordingName accepts); throws HostError.
using RecorderFactory = std::unique_ptr<FrameRecorder> (*)(const std::string& file);

}  // namespace glimpt
