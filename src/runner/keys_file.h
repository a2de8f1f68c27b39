// The text of --keys-file FILE: a regular file, or a pipe or FIFO (such as
// the shell's <(...)), read to its end without ever waiting in open(); a
// FIFO that nobody writes reads as empty.
#pragma once

#include <filesystem>
#include <string>

namespace glimpt {

// Throws HostError ("--keys-file: FILE: Is a directory", ...) when FILE
// cannot be read, and ProgramExit{0, true} when a quit signal comes while a
// pipe's writer keeps it waiting.
std::string ReadKeysFile(const std::filesystem::path& file);

}  // namespace glimpt
