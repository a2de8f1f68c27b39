// What every door of the program says the same way: its version, its exit
// codes, the settings it ships with, the clock of a headless run and the
// length of a screen saver's turns.
#pragma once

#include <cstdint>

namespace glimpt {

inline constexpr const char* kProgramName = "glimpt10";
inline constexpr const char* kVersion = "1.0.0";

// 0: ended normally; 1: a failure (the program's own, or the host's);
// 2: a bad option or option value.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// SAVEDELA.Y as shipped (Delay, ColorInterval, ColorSpeed), and what a
// settings file made on first use holds.
inline constexpr int16_t kShippedDelay = 1000;
inline constexpr int16_t kShippedColorInterval = 20;
inline constexpr int16_t kShippedColorSpeed = 5;
inline constexpr const char* kShippedSettings = "1000,20,5\r\n";

// A headless run starts at noon unless --clock says otherwise, so that its
// trace is the same on every run.
inline constexpr int64_t kHeadlessClockStart = 12 * 3600 * 100;

// A screen saver without --effect or --cycle shows the effects in turn, this long each.
inline constexpr double kSaverCycleMinutes = 2;

}  // namespace glimpt
