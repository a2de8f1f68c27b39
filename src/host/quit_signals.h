// SIGTERM and SIGINT end the program the way closing the window does: the
// handlers only note that a signal came, and the hosts report it through
// QuitRequested() at the next frame boundary, so the program ends between
// two of its steps (text mode, exit code 0, no file half-written).
#pragma once

namespace glimpt {

// Installs the handlers for SIGTERM and SIGINT. Interrupted system calls
// resume (SA_RESTART). A second signal of the same kind takes the default
// action, so a program that no longer reaches its frame boundaries can
// still be stopped.
void InstallQuitSignals();

// True once SIGTERM or SIGINT has arrived after InstallQuitSignals().
bool QuitSignalReceived();

}  // namespace glimpt
