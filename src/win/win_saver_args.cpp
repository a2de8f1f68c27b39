#include "win/win_saver_args.h"

#include <cwchar>
#include <cwctype>

namespace glimpt {

namespace {

// A window handle in decimal, as Windows writes it; 0 when there is none.
uintptr_t WindowNumber(const std::wstring& text) {
  if (text.empty() || text.size() > 20) return 0;
  uintptr_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return 0;
    const uintptr_t next = value * 10 + static_cast<uintptr_t>(c - L'0');
    if (next / 10 != value) return 0;
    value = next;
  }
  return value;
}

}  // namespace

SaverCommand ParseSaverArguments(const std::vector<std::wstring>& arguments) {
  SaverCommand command;
  if (arguments.empty()) return command;
  const std::wstring& first = arguments[0];
  if (first.size() < 2 || (first[0] != L'/' && first[0] != L'-')) return {SaverMode::Unknown, 0};
  const wchar_t letter = static_cast<wchar_t>(std::towlower(first[1]));
  // What follows the letter: ":HWND", or the next argument.
  std::wstring rest = first.substr(2);
  if (!rest.empty() && rest[0] == L':') rest.erase(0, 1);
  if (rest.empty() && arguments.size() > 1) rest = arguments[1];
  switch (letter) {
    case L's':
      command.mode = SaverMode::FullScreen;
      break;
    case L'c':
      command.mode = SaverMode::Settings;
      command.window = WindowNumber(rest);  // 0: a window of no owner's
      break;
    case L'p':
    case L'l':  // an old name for the preview
      command.mode = SaverMode::Preview;
      command.window = WindowNumber(rest);
      if (command.window == 0) command.mode = SaverMode::Unknown;
      break;
    default:
      command.mode = SaverMode::Unknown;
      break;
  }
  if (first.size() > 2 && first[2] != L':' && letter != L'p') command.mode = SaverMode::Unknown;
  return command;
}

}  // namespace glimpt
