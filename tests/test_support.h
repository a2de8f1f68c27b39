// What many tests share: a trace recorder, prefix matching, a temporary
// directory of a test's own, and the main menu as it must appear.
#pragma once

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "machine/machine.h"

namespace glimpt::testing {

inline bool StartsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// Records the trace and hands each line to `on_line` as it is written, that
// is before the service that writes it does its work, so a test can press a
// key or change a setting at an exact step. Given a machine, it also notes
// the frame each line was written in. `keep` off: lines are only handed on.
class TraceRecorder : public TraceSink {
 public:
  TraceRecorder() = default;
  explicit TraceRecorder(const Machine& frames_of) : machine_(&frames_of) {}

  void WriteLine(const std::string& line) override {
    if (keep) {
      lines.push_back(line);
      if (machine_) frames.push_back(machine_->frame_index());
    }
    if (on_line) on_line(line);
  }

  bool keep = true;
  std::vector<std::string> lines;
  std::vector<int64_t> frames;  // with a machine: the frame of each kept line
  std::function<void(const std::string&)> on_line;

 private:
  const Machine* machine_ = nullptr;
};

// A fresh directory under /tmp, removed with all it holds when the test
// ends, also when a test took its permissions away.
class TempDir {
 public:
  explicit TempDir(const std::string& name = "glimpt-test") {
#ifdef _WIN32
    // No mkdtemp on Windows: a fresh name in the temporary folder, made by whoever is first.
    std::random_device random;
    for (;;) {
      const auto candidate = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate;
        break;
      }
    }
#else
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ec);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The 25 rows of the main menu in UTF-8, blanks at the ends left off, as
// tests/fixtures/main_menu.txt holds them (the end-to-end scripts read the
// same file).
inline std::vector<std::string> MainMenuRows() {
  const std::filesystem::path file = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "main_menu.txt";
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

}  // namespace glimpt::testing
