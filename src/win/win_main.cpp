// Glimpt 10 on Windows: one program under two names. glimpt10.exe is the
// program as on Linux (menu, options through app/'s table, headless runner,
// trace); glimpt10.scr follows the screen-saver protocol of Windows (/s,
// /p, /c).
#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_facts.h"
#include "app/run_options.h"
#include "app/run_sequence.h"
#include "app/settings_place.h"
#include "display/failure.h"
#include "machine/machine.h"
#include "runner/headless_host.h"
#include "runner/saver_rotation.h"
#include "runner/trace_file.h"
#include "shell/program.h"
#include "shell/settings_file.h"
#include "win/win_file_store.h"
#include "win/win_saver_args.h"
#include "win/win_settings_folders.h"
#include "win/win_stderr_copy.h"
#include "win/win_text.h"
#include "win/win_window_host.h"

namespace {

// Where the settings file is read and saved, by the rule every door keeps.
glimpt::SettingsSearch SettingsSearchOf(const glimpt::RunOptions& options) {
  glimpt::SettingsSearch search;
  if (options.settings_dir) search.settings_dir = glimpt::PathOfUtf8(*options.settings_dir);
  search.user_dir = glimpt::WinUserSettingsFolder();
  search.shipped_file = glimpt::WinShippedSettingsFile();
  return search;
}

int Run(const glimpt::RunOptions& options) {
  glimpt::ProgramOptions program = glimpt::ProgramOptionsOf(options, false);
  {
    glimpt::WinSettingsFolders folders;
    glimpt::WinFileStore shipped_files;
    glimpt::PlaceSettingsFile(program, SettingsSearchOf(options), folders, shipped_files);
  }
  const glimpt::MachineOptions machine = glimpt::MachineOptionsOf(options);
  std::vector<glimpt::ScriptStep> script = glimpt::KeyScriptOf(options);

  std::unique_ptr<glimpt::TraceFile> trace;
  if (!options.trace_file.empty()) trace = std::make_unique<glimpt::TraceFile>(glimpt::PathOfUtf8(options.trace_file));
  glimpt::RunParts parts;
  parts.trace = trace.get();
  if (trace) parts.flush_trace = [&trace] { trace->Flush(); };

  if (options.headless) {
    glimpt::WinFileStore files;
    glimpt::HeadlessHost host(std::move(script), files);
    return glimpt::RunProgramOn(host, program, machine, parts).code;
  }
  // A console of its own (started from Explorer) is of no use beside the window.
  DWORD console_processes[2];
  if (GetConsoleWindow() && GetConsoleProcessList(console_processes, 2) == 1) FreeConsole();
  glimpt::WinWindowOptions window_options;
  window_options.fullscreen = options.fullscreen;
  window_options.scale = options.scale;
  window_options.paced = options.paced;
  glimpt::WinWindowHost host(window_options, std::move(script));
  return glimpt::RunProgramOn(host, program, machine, parts).code;
}

// The screen saver's settings file, by the same rule; where there is none,
// the per-user folder's is made with the shipped values, so that the saver
// starts and its settings window has a file to save into.
std::filesystem::path SaverSettingsFile() {
  glimpt::ProgramOptions found;
  glimpt::WinSettingsFolders folders;
  glimpt::WinFileStore files;
  const glimpt::SettingsSearch search = SettingsSearchOf(glimpt::RunOptions{});
  glimpt::PlaceSettingsFile(found, search, folders, files);
  if (!found.missing_settings_hint.empty() && !search.user_dir.empty()) {
    found.settings_file = search.user_dir / glimpt::kSettingsFileName;
    folders.MakeOnce(found.settings_file, glimpt::kShippedSettings);
  }
  return found.settings_file;
}

// The screen-saver protocol of glimpt10.scr: /s, /p HWND, /c (or nothing).
int SaverMain(const glimpt::SaverCommand& command) {
  if (command.mode == glimpt::SaverMode::Unknown) {
    std::fprintf(stderr, "%s: unknown option for the screen saver: use /s, /p <window> or /c\n", glimpt::kProgramName);
    return glimpt::kExitUsage;
  }
  glimpt::ProgramOptions options;
  options.settings_file = SaverSettingsFile();
  glimpt::WinWindowOptions window_options;
  switch (command.mode) {
    case glimpt::SaverMode::FullScreen:
      window_options.kind = glimpt::WinWindowKind::Saver;
      break;
    case glimpt::SaverMode::Preview:
      window_options.kind = glimpt::WinWindowKind::Preview;
      window_options.parent = reinterpret_cast<HWND>(command.window);
      break;
    default:
      options.effect_key = glimpt::kSettingsScreenKey;
      window_options.parent = reinterpret_cast<HWND>(command.window);  // the owner, if any
      break;
  }
  glimpt::WinWindowHost host(window_options, {});
  if (command.mode != glimpt::SaverMode::Settings) {
    // The effects take their turns by the clock, as in the Linux saver mode,
    // and a settings file missing for a moment does not end the saver.
    options.cycle_ns = std::llround(glimpt::kSaverCycleMinutes * 60e9);
    options.keep_settings_on_reload_failure = true;
    const int64_t now_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const glimpt::CycleStart start = glimpt::SaverCycleStart(now_ns, options.cycle_ns, 0);
    options.effect_key = start.first_key;
    options.cycle_phase_ns = start.phase_ns;
  }
  return glimpt::RunProgramOn(host, options, glimpt::MachineOptions{glimpt::LocalClockNow(), 1.0}).code;
}

// The screen saver has no console: when it fails, what it said on standard
// error (its failure report, an error) is shown in a message box, over the
// window that asked for the settings, if any. Not for the preview: a box
// would come up in the settings panel whenever it shows the saver.
int ScreenSaverMain(const std::vector<std::wstring>& arguments) {
  const glimpt::SaverCommand command = glimpt::ParseSaverArguments(arguments);
  glimpt::StderrCopy said;
  int code = glimpt::kExitFailure;
  try {
    code = SaverMain(command);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", glimpt::kProgramName, e.what());
  }
  std::string text = said.Finish();
  if (code == 0 || command.mode == glimpt::SaverMode::Preview) return code;
  text.erase(0, text.find_first_not_of("\r\n "));
  text.erase(text.find_last_not_of("\r\n ") + 1);
  if (text.empty()) text = "The screen saver ended with exit code " + std::to_string(code) + ".";
  HWND owner = command.mode == glimpt::SaverMode::Settings ? reinterpret_cast<HWND>(command.window) : nullptr;
  if (owner && !IsWindow(owner)) owner = nullptr;
  MessageBoxW(owner, glimpt::WideFromUtf8(text).c_str(), L"Glimpt 10", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return code;
}

bool NamedAsScreenSaver(const std::wstring& program) {
  std::wstring extension = std::filesystem::path(program).extension().wstring();
  // Lower case first, so that GLIMPT10.SCR is recognised as well as glimpt10.scr.
  for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
  return extension == L".scr";
}

int ProgramMain(const std::vector<std::string>& arguments) {
  // The program's own name first, when Windows gives one.
  const auto first = arguments.empty() ? arguments.begin() : arguments.begin() + 1;
  return glimpt::RunCommandLine(glimpt::Door::Windows, std::vector<std::string>(first, arguments.end()), Run);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // DPI awareness (per monitor) and the UTF-8 code page come from the
  // manifest (packaging/windows/glimpt10.manifest).
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  if (length > 0 && length < MAX_PATH && NamedAsScreenSaver(module)) {
    return ScreenSaverMain(std::vector<std::wstring>(argv + 1, argv + argc));
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(glimpt::Utf8FromWide(argv[i]));
  return ProgramMain(arguments);
}
