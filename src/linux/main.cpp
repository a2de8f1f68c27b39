// Glimpt 10 on Linux: the options (through app/'s table), the choice of
// host (a window, saver mode's window, the terminal, or none) and the run.
// With no options it is the program as it always was, in a window.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_facts.h"
#include "app/run_options.h"
#include "app/run_sequence.h"
#include "app/settings_place.h"
#include "linux/posix_file_store.h"
#include "linux/posix_settings_folders.h"
#include "linux/saver_host.h"
#include "linux/saver_target.h"
#include "linux/window_host.h"
#include "machine/machine.h"
#include "record/recorder.h"
#include "runner/headless_host.h"
#include "runner/saver_rotation.h"
#include "runner/trace_file.h"
#include "terminal/terminal_host.h"
#include "terminal/terminal_session.h"

namespace {

// Saver mode's window, or none; XSCREENSAVER_WINDOW counts only in a window.
std::optional<glimpt::SaverTarget> SaverTargetOf(const glimpt::RunOptions& options) {
  if (options.headless || options.terminal) return std::nullopt;
  glimpt::SaverRequest request;
  request.root = options.root;
  request.window_id = options.window_id;
  if (const char* value = std::getenv("XSCREENSAVER_WINDOW")) request.environment_window = value;
  try {
    return glimpt::ChooseSaverTarget(request);
  } catch (const glimpt::SaverTargetError& e) {
    throw glimpt::UsageError(e.what());
  }
}

// Saver mode's turns: by the time (--clock, else the wall clock) from the
// effect whose turn it is, or from the effect given; a screen the program
// shares with others starts as many turns further on as its position.
void FollowClockRotation(glimpt::ProgramOptions& program, const glimpt::RunOptions& options, int position) {
  if (program.effect_key != 0) {
    program.effect_key = (program.effect_key - 1 + position) % 10 + 1;
    return;
  }
  const int64_t time_ns =
      options.clock_start_hundredths
          ? *options.clock_start_hundredths * 10'000'000
          : std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  const glimpt::CycleStart start = glimpt::SaverCycleStart(time_ns, program.cycle_ns, position);
  program.effect_key = start.first_key;
  program.cycle_phase_ns = start.phase_ns;
}

glimpt::GraphicsChoice GraphicsChoiceOf(const glimpt::RunOptions& options) {
  switch (options.terminal_graphics.value_or(glimpt::RunOptions::TerminalGraphics::Auto)) {
    case glimpt::RunOptions::TerminalGraphics::Kitty:
      return glimpt::GraphicsChoice::Kitty;
    case glimpt::RunOptions::TerminalGraphics::Sixel:
      return glimpt::GraphicsChoice::Sixel;
    case glimpt::RunOptions::TerminalGraphics::Symbols:
      return glimpt::GraphicsChoice::Symbols;
    case glimpt::RunOptions::TerminalGraphics::Auto:
      break;
  }
  return glimpt::GraphicsChoice::Auto;
}

glimpt::RendererChoice RendererOf(glimpt::RunOptions::Renderer renderer) {
  switch (renderer) {
    case glimpt::RunOptions::Renderer::Software:
      return glimpt::RendererChoice::Software;
    case glimpt::RunOptions::Renderer::Gpu:
      return glimpt::RendererChoice::Gpu;
    case glimpt::RunOptions::Renderer::Auto:
      break;
  }
  return glimpt::RendererChoice::Auto;
}

int Run(const glimpt::RunOptions& options) {
  const std::optional<glimpt::SaverTarget> saver = SaverTargetOf(options);
  glimpt::ProgramOptions program = glimpt::ProgramOptionsOf(options, saver.has_value());
  {
    glimpt::SettingsSearch search;
    if (options.settings_dir) search.settings_dir = glimpt::PathOfUtf8(*options.settings_dir);
    search.user_dir = glimpt::UserSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    search.shipped_file = glimpt::ShippedSettingsFile();
    glimpt::PosixSettingsFolders folders;
    glimpt::PosixFileStore shipped_files;
    glimpt::PlaceSettingsFile(program, search, folders, shipped_files);
  }
  const glimpt::MachineOptions machine = glimpt::MachineOptionsOf(options);
  std::vector<glimpt::ScriptStep> script = glimpt::KeyScriptOf(options);

  std::unique_ptr<glimpt::TraceFile> trace;
  if (!options.trace_file.empty()) trace = std::make_unique<glimpt::TraceFile>(options.trace_file);

  // Opened first, so that a path it cannot write to is refused before anything runs.
  std::unique_ptr<glimpt::Recording> recording;
  if (!options.record_file.empty()) recording = std::make_unique<glimpt::Recording>(options.record_file);

  std::unique_ptr<glimpt::Host> host;
  glimpt::ScriptPlayer* player = nullptr;
  glimpt::PosixFileStore files;
  if (options.headless) {
    auto headless = std::make_unique<glimpt::HeadlessHost>(std::move(script), files);
    player = &headless->script_player();
    host = std::move(headless);
  } else if (options.terminal) {
    auto terminal = std::make_unique<glimpt::TerminalHost>(
        glimpt::TerminalOptions{GraphicsChoiceOf(options), options.paced}, std::move(script), files);
    player = &terminal->script_player();
    host = std::move(terminal);
    // The turns of --cycle follow the clock as saver mode's do, so that a
    // lock screen started again and again shows each effect in its turn.
    if (program.cycle_ns > 0) FollowClockRotation(program, options, 0);
  } else {
    auto window = std::make_unique<glimpt::WindowHost>(
        glimpt::WindowOptions{options.fullscreen, options.scale, options.paced, saver, options.fps,
                              RendererOf(options.renderer)},
        std::move(script));
    player = &window->script_player();
    window->AlsoFinishWhenTheDisplayEnds([&trace] {
      if (trace) trace->Flush();
    });
    host = std::move(window);
  }
  player->set_recorder_factory(&glimpt::OpenRecording);
  if (recording) player->RecordWholeRun(std::move(recording));
  std::unique_ptr<glimpt::SaverHost> saver_host;
  if (saver) {
    saver_host = std::make_unique<glimpt::SaverHost>(*host, glimpt::kShippedSettings);
    // Now that the window is open, so that the turns end on time.
    if (program.cycle_ns > 0) FollowClockRotation(program, options, glimpt::SaverScreenPosition(*saver));
  }
  glimpt::RunParts parts;
  parts.trace = trace.get();
  if (trace) parts.flush_trace = [&trace] { trace->Flush(); };
  parts.end_recordings = [player] { player->EndRecordings(); };
  return glimpt::RunProgramOn(saver_host ? static_cast<glimpt::Host&>(*saver_host) : *host, program, machine, parts)
      .code;
}

}  // namespace

int main(int argc, char** argv) {
  // xscreensaver's -root, -window-id and -fps as --root, --window-id and --fps.
  std::vector<std::string> arguments = glimpt::WithDoubleDashSaverOptions(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return glimpt::RunCommandLine(glimpt::Door::Linux, arguments, [](const glimpt::RunOptions& options) {
    if (options.terminal) {
      try {
        glimpt::TerminalSession::RequireTerminal();
      } catch (const glimpt::NotATerminal& e) {
        throw glimpt::UsageError(e.what());
      }
    }
    return Run(options);
  });
}
