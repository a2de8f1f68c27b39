#include "record/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/host_error.h"

namespace glimpt {

namespace {

// What a path holds that a recording must not replace, or nullptr.
const char* RefusedKind(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The permissions a new file gets from open(): 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

RecordingFile::RecordingFile(const std::filesystem::path& path) : path_(path), target_(path) {
  if (path.empty()) throw HostError("cannot record: no file name");
  mode_t mode = NewFileMode();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace the file the link names, keeping the link.
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved) == nullptr || ::stat(resolved, &st) != 0) {
        throw HostError("cannot record to " + path.string() + ": it is a symbolic link to nothing");
      }
      target_ = resolved;
    }
    if (const char* kind = RefusedKind(st.st_mode)) {
      throw HostError("cannot record to " + path.string() + ": it is " + kind + ", not a regular file");
    }
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    Fail("cannot record to", errno);
  }
  std::filesystem::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  std::string pattern = (directory / ("." + target_.filename().string() + ".tmp-XXXXXX")).string();
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) Fail("cannot record to", errno);
  temp_ = pattern;
  ::fchmod(fd_, mode);
}

RecordingFile::~RecordingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void RecordingFile::Fail(const char* doing, int error_number) const {
  throw HostError(std::string(doing) + " " + path_.string() + ": " + std::strerror(error_number));
}

void RecordingFile::Write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write", errno);
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void RecordingFile::Commit() {
  if (::fsync(fd_) != 0) Fail("cannot write", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("cannot write", errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail("cannot write", errno);
  committed_ = true;
  // The rename itself lasts once the directory is on disk too.
  std::filesystem::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

}  // namespace glimpt
