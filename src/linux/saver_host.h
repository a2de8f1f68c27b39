// Saver mode over the window host: the settings come from saver mode's store
// (see saver_settings.h). (The window host itself ends the program when the
// screen saver destroys its window.)
#pragma once

#include <string>
#include <utility>

#include "runner/forwarding_host.h"
#include "runner/saver_settings.h"

namespace glimpt {

class SaverHost : public ForwardingHost {
 public:
  SaverHost(Host& window, std::string shipped_settings)
      : ForwardingHost(window), store_(window.Files(), std::move(shipped_settings)) {}

  FileStore& Files() override { return store_; }

 private:
  SaverSettingsStore store_;
};

}  // namespace glimpt
