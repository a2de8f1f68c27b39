// Writing a file that the program makes (a screenshot, a text dump, the
// trace, the settings file) so that a failure never destroys what stood at
// its path.
//
// - A regular file, or none: the new contents go to a temporary file of the
//   program's own in the same directory ("NAME.glimpt-PID-XXXXXX"), which is
//   renamed over the path only once complete and flushed. The old file's
//   mode and owner pass to the new one. A symbolic link stays a link: the
//   file it points to is the one replaced.
// - Where a rename would change what the file is (it has other hard links,
//   it belongs to someone else, or the directory takes no new files but the
//   file may be written) the file is written in place, truncated to the new
//   length and flushed.
// - A file the user may not write is refused with the system's "Permission
//   denied", as opening it for writing would; it is never replaced.
// - A stream (a FIFO, a character device such as a terminal or /dev/null) is
//   written in place, opened without blocking: a FIFO without a reader is
//   refused at once ("No such device or address"). A directory ("Is a
//   directory"), a block device or a socket is refused. Nothing that is not
//   a regular file is ever removed, renamed over or truncated.
// - Temporary files left by an earlier run that was killed outright are
//   removed by the next write to the same path.
// - A write that must wait (a FIFO whose reader is slow) waits in poll(),
//   so a quit signal ends it: it then throws ProgramExit{0, true} (unless
//   the writer asked to wait through quit signals).
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glimpt {

// A write that could not be done; what() is the system's own words
// ("Permission denied", "No space left on device", ...).
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SafeOutput {
 public:
  // Opens the way to target; throws OutputError when it cannot be written.
  explicit SafeOutput(const std::filesystem::path& target);
  // Without Commit(), the temporary file is removed and the old file stays.
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  void Write(std::string_view bytes);
  // True where bytes already written may be written again (a file, not a
  // stream): for a header whose sizes are known only at the end.
  bool CanRewrite() const { return rewritable_; }
  // Writes bytes over those written from offset on (all of them written
  // before); only where CanRewrite().
  void Rewrite(uint64_t offset, std::string_view bytes);
  // A write that must wait goes on waiting after a quit signal, for work
  // worth finishing (see UnfinishedOutput): the signals that end the
  // program at once still end it.
  void WaitThroughQuitSignals() { wait_through_quit_ = true; }
  // Flushes and puts the new contents in place.
  void Commit();

 private:
  enum class Route { Temporary, InPlace, Stream };
  void Abandon() noexcept;

  std::filesystem::path final_;  // the file replaced: target with its links followed
  std::filesystem::path temp_;
  Route route_ = Route::Temporary;
  int fd_ = -1;
  bool committed_ = false;
  bool rewritable_ = false;
  bool wait_through_quit_ = false;
};

// Writes bytes as the whole new contents of target through SafeOutput.
void WriteWholeFile(const std::filesystem::path& target, std::string_view bytes);

// Removes the temporary files of target's name left in its directory by
// runs that no longer live (killed before they could clean up).
void RemoveStaleTemporaries(const std::filesystem::path& target);

}  // namespace glimpt
