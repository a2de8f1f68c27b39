// The command line Windows gives a screen saver: /s to run full screen,
// /p HWND (or /p:HWND) for the preview in the settings panel's window, /c
// (or /c:HWND, or nothing) for its settings. Case and - for / do not matter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimpt {

enum class SaverMode { FullScreen, Preview, Settings, Unknown };

struct SaverCommand {
  SaverMode mode = SaverMode::Settings;
  uintptr_t window = 0;  // the preview's parent window; the settings' owner (0: none)
};

SaverCommand ParseSaverArguments(const std::vector<std::wstring>& arguments);

}  // namespace glimpt
