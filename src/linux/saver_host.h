// Saver mode over the window host: the settings come from saver mode's store
// (see saver_settings.h), and a window that the screen saver destroyed ends
// the program as closing a window does, with exit code 0.
#pragma once

#include <string>
#include <utility>

#include "runner/forwarding_host.h"
#include "runner/saver_settings.h"
#include "linux/saver_target.h"

namespace glimpt {

class SaverHost : public ForwardingHost {
 public:
  SaverHost(Host& window, std::string shipped_settings)
      : ForwardingHost(window), store_(window.Files(), std::move(shipped_settings)) {}

  bool QuitRequested() const override { return ForwardingHost::QuitRequested() || SaverWindowVanished(); }
  FileStore& Files() override { return store_; }

 private:
  SaverSettingsStore store_;
};

}  // namespace glimpt
