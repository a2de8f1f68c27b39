// Glimpt 10 in the browser: the page's URL parameters stand for the command
// line (app/page_query.h reads them through the option table); the program
// runs on the web host until it ends, then the page shows the exit code, the
// message the command line would print and, for the tests, the trace and
// the text dumps.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/page_query.h"
#include "app/program_facts.h"
#include "app/run_options.h"
#include "app/run_sequence.h"
#include "runner/bounded_trace.h"
#include "machine/machine.h"
#include "runner/key_script.h"
#include "shell/program.h"
#include "web/page_script_limit.h"
#include "web/settings_entry_report.h"
#include "web/web_host.h"

namespace {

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

EM_JS(void, glimpt_js_finished, (int code, const char* message, const char* report), {
  Module.glimpt.finished(code, UTF8ToString(message), UTF8ToString(report));
});

std::string QueryText() {
  char* text = glimpt_js_query();
  std::string query = text;
  std::free(text);
  return query;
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
  glimpt::RunOptions options;
  std::vector<glimpt::ScriptStep> script;
  try {
    options = glimpt::ReadPageQuery(QueryText());
    script = glimpt::KeyScriptOf(options);
    try {
      glimpt::CheckPageScriptLimit(script);
    } catch (const glimpt::KeyScriptError& e) {
      throw glimpt::UsageError(std::string("key script: ") + e.what());
    }
  } catch (const glimpt::UsageError& e) {
    std::fprintf(stderr, "%s: %s\n", glimpt::kProgramName, e.what());
    return {glimpt::kExitUsage, e.what()};
  }
  for (const std::string& name : options.ignored) {
    std::fprintf(stderr, "%s: ignoring the unknown parameter %s=\n", glimpt::kProgramName, name.c_str());
  }

  const glimpt::ProgramOptions program = glimpt::ProgramOptionsOf(options, false);
  glimpt::WebHost host(glimpt::WebHostOptions{options.paced, options.check_canvas}, script);
  host.storage().SeedWhenAbsent(program.settings_file, glimpt::kShippedSettings);
  if (!host.storage().persistent()) {
    glimpt_js_note(("This browser keeps no storage for the page (" + host.storage().storage_problem() +
                    "): saved settings last until the page is closed.")
                       .c_str());
  }
  // Said before the run, as the failure report it makes waits for a key;
  // after it again for an entry that broke meanwhile.
  const bool settings_reported =
      glimpt::ReportUnreadableSettingsEntry(host.storage(), program.settings_file, glimpt::kShippedSettings);
  glimpt::BoundedTrace trace;
  glimpt::RunParts parts;
  if (options.publish_trace) parts.trace = &trace;
  parts.program_ended = [&host](const glimpt::Display& display) { host.PresentNow(display); };
  const glimpt::RunOutcome outcome =
      glimpt::RunProgramOn(host, program, glimpt::MachineOptionsOf(options), parts);

  if (options.publish_trace) {
    glimpt_js_publish_text("trace", trace.text().data(), static_cast<int>(trace.text().size()));
  }
  if (options.check_canvas) {
    const std::string report = host.CanvasCheckReport();
    glimpt_js_publish_text("canvas-check", report.data(), static_cast<int>(report.size()));
  }
  PublishTextDumps(script);
  if (!settings_reported) {
    glimpt::ReportUnreadableSettingsEntry(host.storage(), program.settings_file, glimpt::kShippedSettings);
  }
  return {outcome.code, outcome.report};
}

}  // namespace

int main() {
  Outcome outcome;
  try {
    outcome = Run();
  } catch (const std::exception& e) {
    outcome = {glimpt::kExitFailure, e.what()};
  }
  // The message as the command line prints it on standard error.
  const std::string report = outcome.message.empty() ? std::string() : std::string(glimpt::kProgramName) + ": " +
                                                                           outcome.message;
  glimpt_js_finished(outcome.code, outcome.message.c_str(), report.c_str());
  return outcome.code;
}
