// fopen for a std::filesystem::path on either system: Windows paths are wide,
// and only _wfopen opens every name they can hold.
#pragma once

#include <cstdio>
#include <filesystem>

namespace glimpt {

inline std::FILE* OpenFileForWriting(const std::filesystem::path& file) {
#ifdef _WIN32
  return _wfopen(file.c_str(), L"wb");
#else
  return std::fopen(file.c_str(), "wb");
#endif
}

}  // namespace glimpt
