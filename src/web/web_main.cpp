// Glimpt 10 in the browser: the page's URL parameters stand for the command
// line; the program runs on the web host until it ends, then the page shows
// the exit code and, for the tests, the trace and the text dumps.
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/failure.h"
#include "runner/bounded_trace.h"
#include "runner/cycle_host.h"
#include "runner/host_error.h"
#include "runner/key_script.h"
#include "machine/machine.h"
#include "shell/program.h"
#include "shell/settings_file.h"
#include "web/page_options.h"
#include "web/page_script_limit.h"
#include "web/settings_entry_report.h"
#include "web/web_host.h"

namespace {

constexpr int kExitUsage = 2;
// What a new browser's settings file holds: the program's shipped settings.
constexpr const char* kShippedSettings = "1000,20,5\r\n";

EM_JS(char*, glimpt_js_query, (), {
  var text = window.location.search || "";
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

EM_JS(void, glimpt_js_note, (const char* text), { Module.glimpt.note(UTF8ToString(text)); });

EM_JS(void, glimpt_js_publish_text, (const char* id, const char* text, int length), {
  Module.glimpt.publishText(UTF8ToString(id), UTF8ToString(text, length));
});

EM_JS(void, glimpt_js_finished, (int code, const char* message), {
  Module.glimpt.finished(code, UTF8ToString(message));
});

std::string QueryText() {
  char* text = glimpt_js_query();
  std::string query = text;
  std::free(text);
  return query;
}

// The local time of day now, in hundredths of a second since midnight.
int64_t LocalClockNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto since_second = now - std::chrono::system_clock::from_time_t(seconds);
  const int64_t hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10;
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + hundredths % 100;
}

// The text: dumps of the script, each as written last, into <pre id="text-NAME">.
void PublishTextDumps(const std::vector<glimpt::ScriptStep>& script) {
  std::set<std::string> done;
  for (const glimpt::ScriptStep& step : script) {
    if (step.kind != glimpt::ScriptStep::Kind::Text || !done.insert(step.file).second) continue;
    std::ifstream in(step.file, std::ios::binary);
    if (!in) continue;
    std::ostringstream contents;
    contents << in.rdbuf();
    const std::string text = contents.str();
    glimpt_js_publish_text(("text-" + step.file).c_str(), text.data(), static_cast<int>(text.size()));
  }
}

struct Outcome {
  int code = 1;
  std::string message;
};

Outcome Run() {
  glimpt::PageOptions options;
  std::vector<glimpt::ScriptStep> script;
  try {
    options = glimpt::ParsePageQuery(QueryText());
    script = glimpt::ParseKeyScript(options.keys);
    glimpt::CheckPageScriptLimit(script);
  } catch (const glimpt::PageOptionError& e) {
    return {kExitUsage, e.what()};
  } catch (const glimpt::KeyScriptError& e) {
    return {kExitUsage, std::string("keys=: ") + e.what()};
  }
  for (const std::string& name : options.ignored) {
    std::fprintf(stderr, "glimpt10: ignoring the unknown parameter %s=\n", name.c_str());
  }

  glimpt::WebHost host(glimpt::WebHostOptions{options.paced, options.check_canvas}, script);
  host.storage().SeedWhenAbsent(options.program.settings_file, kShippedSettings);
  if (!host.storage().persistent()) {
    glimpt_js_note(("This browser keeps no storage for the page (" + host.storage().storage_problem() +
                    "): saved settings last until the page is closed.")
                       .c_str());
  }
  // Said before the run, as the failure report it makes waits for a key;
  // after it again for an entry that broke meanwhile.
  const bool settings_reported =
      glimpt::ReportUnreadableSettingsEntry(host.storage(), options.program.settings_file, kShippedSettings);
  std::unique_ptr<glimpt::CycleHost> cycle;
  if (options.program.cycle_ns > 0) cycle = std::make_unique<glimpt::CycleHost>(host, options.program.cycle_ns);
  glimpt::BoundedTrace trace;

  Outcome outcome;
  {
    const int64_t clock_start = options.clock_start_hundredths ? *options.clock_start_hundredths : LocalClockNow();
    glimpt::Machine m(cycle ? static_cast<glimpt::Host&>(*cycle) : host,
                      glimpt::MachineOptions{clock_start, options.speed});
    if (options.trace) m.set_trace(&trace);
    try {
      outcome.code = glimpt::RunToEnd(m, options.program);
    } catch (const std::exception& e) {
      // A host error or worse: never success.
      std::fprintf(stderr, "glimpt10: %s\n", e.what());
      outcome = {1, e.what()};
    }
    host.PresentNow(m.display());
  }
  if (options.trace) glimpt_js_publish_text("trace", trace.text().data(), static_cast<int>(trace.text().size()));
  if (options.check_canvas) {
    const std::string report = host.CanvasCheckReport();
    glimpt_js_publish_text("canvas-check", report.data(), static_cast<int>(report.size()));
  }
  PublishTextDumps(script);
  if (!settings_reported) {
    glimpt::ReportUnreadableSettingsEntry(host.storage(), options.program.settings_file, kShippedSettings);
  }
  return outcome;
}

}  // namespace

int main() {
  Outcome outcome;
  try {
    outcome = Run();
  } catch (const std::exception& e) {
    outcome = {1, e.what()};
  }
  glimpt_js_finished(outcome.code, outcome.message.c_str());
  return outcome.code;
}
