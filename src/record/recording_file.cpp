#include "record/recording_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "runner/host_error.h"

namespace glimpt {

namespace {

// The files the recordings of this run write, by their paths with the links
// followed: two recordings of one file would leave only the one that ends last.
std::set<std::string>& ClaimedFiles() {
  static std::set<std::string> claimed;
  return claimed;
}

std::filesystem::path ClaimOf(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path claim = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path.lexically_normal() : claim;
}

// True when some process holds the file open (as far as this user may see:
// a file of this user's is held by this user's processes).
bool HeldOpen(const struct stat& file) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return true;
  bool held = false;
  while (const dirent* process = ::readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(process->d_name[0]))) continue;
    const std::string fds = std::string("/proc/") + process->d_name + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (!dir) continue;
    while (const dirent* fd = ::readdir(dir)) {
      struct stat st {};
      if (fd->d_name[0] != '.' && ::stat((fds + "/" + fd->d_name).c_str(), &st) == 0 && st.st_dev == file.st_dev &&
          st.st_ino == file.st_ino) {
        held = true;
        break;
      }
    }
    ::closedir(dir);
    if (held) break;
  }
  ::closedir(proc);
  return held;
}

// Earlier versions wrote a recording through ".NAME.tmp-XXXXXX" beside it,
// which a run killed outright left for good: those of this user's that no
// process holds open are removed.
void RemoveEarlierHiddenTemporaries(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  if (ec) target = path;
  const std::string prefix = "." + target.filename().string() + ".tmp-";
  std::filesystem::directory_iterator it(target.has_parent_path() ? target.parent_path() : ".", ec);
  if (ec) return;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) continue;
    bool suffix = true;
    for (const char c : std::string_view(name).substr(prefix.size())) {
      suffix &= std::isalnum(static_cast<unsigned char>(c)) != 0;
    }
    struct stat st {};
    if (!suffix || ::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (!HeldOpen(st)) ::unlink(entry.path().c_str());
  }
}

}  // namespace

RecordingFile::RecordingFile(const std::filesystem::path& path, Layout layout) : path_(path), claimed_(ClaimOf(path)) {
  if (path.empty()) throw HostError("cannot record: no file name");
  if (!ClaimedFiles().insert(claimed_.string()).second) {
    claimed_.clear();
    throw HostError("cannot record to " + path.string() + ": another recording of this run writes to it");
  }
  try {
    RemoveEarlierHiddenTemporaries(path);
    out_ = std::make_unique<SafeOutput>(path);
  } catch (const OutputError& e) {
    ClaimedFiles().erase(claimed_.string());
    throw HostError("cannot record to " + path.string() + ": " + e.what());
  }
  // What the program has recorded is worth waiting for a slow reader.
  out_->WaitThroughQuitSignals();
  holding_ = layout == Layout::SizesInHeader && !out_->CanRewrite();
}

RecordingFile::~RecordingFile() {
  if (!claimed_.empty()) ClaimedFiles().erase(claimed_.string());
}

void RecordingFile::FailWriting(const OutputError& e) const {
  throw HostError("cannot write " + path_.string() + ": " + e.what());
}

void RecordingFile::Write(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_ += size;
  if (holding_) {
    held_.insert(held_.end(), bytes, bytes + size);
    return;
  }
  try {
    out_->Write(std::string_view(reinterpret_cast<const char*>(bytes), size));
  } catch (const OutputError& e) {
    FailWriting(e);
  }
}

void RecordingFile::Rewrite(uint64_t offset, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (holding_) {
    std::copy(bytes, bytes + size, held_.begin() + static_cast<ptrdiff_t>(offset));
    return;
  }
  try {
    out_->Rewrite(offset, std::string_view(reinterpret_cast<const char*>(bytes), size));
  } catch (const OutputError& e) {
    FailWriting(e);
  }
}

void RecordingFile::Commit() {
  try {
    if (holding_) {
      out_->Write(std::string_view(reinterpret_cast<const char*>(held_.data()), held_.size()));
      held_ = {};
    }
    out_->Commit();
  } catch (const OutputError& e) {
    FailWriting(e);
  }
}

}  // namespace glimpt
