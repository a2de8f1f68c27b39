#include "runner/safe_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "runner/quit_signals.h"
#include "machine/machine.h"

namespace glimpt {

namespace {

[[noreturn]] void FailWith(int error_number) { throw OutputError(std::strerror(error_number)); }

// The temporary files this process is writing now: never stale.
std::set<std::string>& LiveTemporaries() {
  static std::set<std::string> live;
  return live;
}

std::string TemporaryPrefix(const std::filesystem::path& target) { return target.filename().string() + ".glimpt-"; }

std::filesystem::path DirectoryOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// The file a path names once its symbolic links are followed, even where the
// last one points at nothing yet (the file is then created there). Sets
// through_proc when a link led into /proc (/dev/stdout and its kin), whose
// links name open files rather than places to put a new one.
std::filesystem::path FollowLinks(std::filesystem::path path, bool& through_proc) {
  through_proc = false;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
    if (ec) FailWith(ec.value());
    path = link.is_absolute() ? link : DirectoryOf(path) / link;
    if (path.string().starts_with("/proc/")) through_proc = true;
  }
  FailWith(ELOOP);
}

// "NAME.glimpt-PID-XXXXXX", as made by mkstemp: the pid when the name is one.
bool TemporaryOwnerPid(const std::string& name, const std::string& prefix, long& pid) {
  if (!name.starts_with(prefix)) return false;
  size_t i = prefix.size();
  const size_t digits_begin = i;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i == digits_begin || i - digits_begin > 9 || i >= name.size() || name[i] != '-') return false;
  const std::string suffix = name.substr(i + 1);
  if (suffix.size() != 6) return false;
  for (const char c : suffix) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  pid = std::stol(name.substr(digits_begin, i - digits_begin));
  return true;
}

}  // namespace

void RemoveStaleTemporaries(const std::filesystem::path& target) {
  const std::string prefix = TemporaryPrefix(target);
  std::error_code ec;
  std::filesystem::directory_iterator it(DirectoryOf(target), ec);
  if (ec) return;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    long pid = 0;
    if (!TemporaryOwnerPid(name, prefix, pid)) continue;
    if (LiveTemporaries().count(entry.path().string()) != 0) continue;
    // Only our own plain files, of a process that is gone (or of an earlier
    // process that had this one's number).
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const bool gone = pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    if (gone) ::unlink(entry.path().c_str());
  }
}

SafeOutput::SafeOutput(const std::filesystem::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) FailWith(EISDIR);
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) throw OutputError("Not a regular file, a pipe or a terminal");
    // Without a reader a FIFO refuses at once instead of blocking.
    fd_ = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) FailWith(errno);
    route_ = Route::Stream;
    final_ = target;
    return;
  }
  bool through_proc = false;
  final_ = FollowLinks(target, through_proc);
  if (through_proc) {
    // An open file's name (standard output sent to a file): write it as it is.
    fd_ = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) FailWith(errno);
    route_ = Route::InPlace;
    struct stat opened {};
    rewritable_ = ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode);
    return;
  }
  RemoveStaleTemporaries(final_);

  // The old file, opened for writing as a plain open would: a file the
  // user may not write is refused here, before anything is made.
  int old_fd = ::open(final_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  struct stat old {};
  if (old_fd < 0) {
    if (errno != ENOENT) FailWith(errno);
  } else if (::fstat(old_fd, &old) != 0 || !S_ISREG(old.st_mode)) {
    const int error_number = errno;
    ::close(old_fd);
    FailWith(S_ISREG(old.st_mode) ? error_number : EEXIST);
  }
  auto write_in_place = [&] {
    fd_ = old_fd;
    route_ = Route::InPlace;
    rewritable_ = true;
  };
  if (old_fd >= 0 && old.st_nlink > 1) {
    write_in_place();
    return;
  }

  std::string name = (DirectoryOf(final_) / (TemporaryPrefix(final_) + std::to_string(::getpid()) + "-XXXXXX")).string();
  const int temp_fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (temp_fd < 0) {
    const int error_number = errno;
    // The directory takes no new file, but the file itself may be written.
    if (old_fd >= 0 && (error_number == EACCES || error_number == EPERM || error_number == EROFS)) {
      write_in_place();
      return;
    }
    if (old_fd >= 0) ::close(old_fd);
    FailWith(error_number);
  }
  temp_ = name;
  fd_ = temp_fd;
  rewritable_ = true;
  LiveTemporaries().insert(temp_.string());
  mode_t mode = 0;
  if (old_fd >= 0) {
    mode = old.st_mode & 07777;
    // Another owner or group than a new file of ours would get: keep it, or
    // write the old file in place where it cannot be given.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      Abandon();
      write_in_place();
      return;
    }
    ::close(old_fd);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) {
    const int error_number = errno;
    Abandon();
    FailWith(error_number);
  }
}

SafeOutput::~SafeOutput() {
  if (!committed_) Abandon();
}

void SafeOutput::Abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    LiveTemporaries().erase(temp_.string());
    temp_.clear();
  }
}

void SafeOutput::Write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    const int error_number = errno;
    // A quit signal ends a write that waits (and one to a pipe whose reader
    // has gone, which is what SIGPIPE announces).
    if (QuitSignalReceived() && !wait_through_quit_ &&
        (error_number == EINTR || error_number == EAGAIN || error_number == EPIPE)) {
      throw ProgramExit{0, true};
    }
    if (error_number == EINTR) continue;
    if (error_number == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 250);
      continue;
    }
    FailWith(error_number);
  }
}

void SafeOutput::Rewrite(uint64_t offset, std::string_view bytes) {
  if (!rewritable_) FailWith(ESPIPE);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWith(errno);
    }
    done += static_cast<size_t>(n);
  }
}

void SafeOutput::Commit() {
  auto fail = [&](int error_number) {
    Abandon();
    FailWith(error_number);
  };
  if (route_ == Route::Stream) {
    committed_ = true;
    ::close(fd_);
    fd_ = -1;
    return;
  }
  if (route_ == Route::InPlace) {
    const off_t length = ::lseek(fd_, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(fd_, length) != 0) fail(errno);
  }
  if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  if (route_ == Route::Temporary) {
    if (::rename(temp_.c_str(), final_.c_str()) != 0) fail(errno);
    LiveTemporaries().erase(temp_.string());
    temp_.clear();
    // Make the rename itself durable.
    const int dir_fd = ::open(DirectoryOf(final_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
      ::fsync(dir_fd);
      ::close(dir_fd);
    }
  }
  committed_ = true;
}

void WriteWholeFile(const std::filesystem::path& target, std::string_view bytes) {
  SafeOutput out(target);
  out.Write(bytes);
  out.Commit();
}

}  // namespace glimpt
