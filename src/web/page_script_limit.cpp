/*
 * Counts the dump steps of a parsed key script and throws, with both numbers in the message, when
 * there are too many.
 */
#include "web/page_script_limit.h"

#include <string>

namespace glimpt {

void CheckPageScriptLimit(const std::vector<ScriptStep>& script) {
  size_t dumps = 0;
  for (const ScriptStep& step : script) {
    if (step.kind == ScriptStep::Kind::Shot || step.kind == ScriptStep::Kind::Text) ++dumps;
  }
  // Exactly 1000 dumps still pass; 1001 throw.
  if (dumps <= kMaxPageDumpSteps) return;
  throw KeyScriptError(std::to_string(dumps) + " shot: and text: steps; the page takes at most " +
                       std::to_string(kMaxPageDumpSteps));
}

}  // namespace glimpt
