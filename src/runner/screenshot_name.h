// The names Print Screen saves its screenshots under, in every window host.
#pragma once

#include <filesystem>

namespace glimpt {

// The first glimpt10-NNNN.png in dir (empty: the current directory) after
// number `counter`, which is moved on to it, that names nothing yet. A link
// counts as taken even when it leads nowhere: writing through it would make
// a file elsewhere, under another name.
std::filesystem::path NextScreenshotName(const std::filesystem::path& dir, int& counter);

}  // namespace glimpt
