// Text across the Windows boundary: the system speaks UTF-16, the program
// UTF-8; and the system's own words for an error code.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace glimpt {

std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);
// FormatMessage's text for a Win32 error code, without its line end and
// final full stop; "error N" when the system has none.
std::string SystemMessage(DWORD error);

}  // namespace glimpt
