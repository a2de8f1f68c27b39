#!/usr/bin/env bash
# Cross-builds the Windows programs for the Wine tests into BUILD_DIR/win
# (the ctest fixture the windows_* tests share). Exit 77 (skipped) without
# Wine or mingw-w64.
# Usage: windows_build.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
for tool in wine x86_64-w64-mingw32-g++-posix; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/build-windows installs it)"
    exit 77
  fi
done
started=$(date +%s)
bash "$2/scripts/build-windows" --build-dir "$1/win" --no-install -DGLIMPT_WERROR=ON >"$1/win.log" 2>&1 || {
  cat "$1/win.log" >&2
  echo "FAIL: the Windows build failed" >&2
  exit 1
}
echo "windows build: $(($(date +%s) - started)) s"
