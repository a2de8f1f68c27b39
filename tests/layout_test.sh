#!/usr/bin/env bash
# The folders include one another only as docs/architecture.md says, the
# core and the folders every door shares include no platform header, the
# Linux main sees no SDL or X11 header, and the builds take whole folders.
# Change the table there and the rules here together.
# Usage: layout_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")

# The folders each folder may include, besides itself.
declare -A allowed=(
  [display]=""
  [machine]="display"
  [effects]="machine"
  [shell]="machine display effects"
  [runner]="machine display"
  [app]="machine display effects shell runner"
  [record]="machine display runner"
  [terminal]="machine display shell app runner"
  [web]="machine display shell app runner"
  [win]="machine display shell app runner"
  # the Linux program takes everything but the other platforms
  [linux]="machine display effects shell app runner record terminal"
)
# Folders that build on every toolchain (GCC, emscripten, mingw-w64).
portable="display machine effects shell app runner"
# Headers only a platform folder (or record/, for the image libraries) may include.
platform='^(unistd\.h|fcntl\.h|signal\.h|poll\.h|termios\.h|dlfcn\.h|malloc\.h|pthread\.h|sys/.*|SDL.*|X11/.*|GL/.*|png\.h|webp/.*|gif_lib\.h|chafa.*|term\.h|curses\.h|ncurses.*|emscripten.*|windows\.h|shlobj\.h|wincodec\.h|CLI/.*)$'

# Prints one line per broken rule in the tree under $1/src.
check_tree() {
  local src=$1/src
  local folder file header target
  for folder in "${!allowed[@]}"; do
    [ -d "$src/$folder" ] || continue
    while IFS= read -r file; do
      while IFS= read -r header; do
        target=${header%%/*}
        if [ "$target" != "$header" ] && [ -d "$src/$target" ] && [ "$target" != "$folder" ] &&
          [[ " ${allowed[$folder]} " != *" $target "* ]]; then
          echo "${file#"$src"/} includes $header: $folder/ may not include $target/"
        fi
      done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
      if [[ " $portable " == *" $folder "* ]]; then
        while IFS= read -r header; do
          [[ $header =~ $platform ]] && echo "${file#"$src"/} includes the platform header <$header>"
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$file")
      fi
    done < <(find "$src/$folder" -type f \( -name '*.h' -o -name '*.cpp' \))
  done
  # The Linux program's main sees nothing of SDL or X11: neither it nor any
  # header it includes, however deep, includes theirs.
  if [ -f "$src/linux/main.cpp" ]; then
    local -A seen=()
    local queue=("linux/main.cpp") next
    while [ ${#queue[@]} -gt 0 ]; do
      file=${queue[0]}
      queue=("${queue[@]:1}")
      [ -z "${seen[$file]+x}" ] || continue
      seen[$file]=1
      while IFS= read -r header; do
        [[ $header =~ ^(SDL.*|X11/.*|GL/.*)$ ]] && echo "linux/main.cpp sees <$header> through $file"
      done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$src/$file")
      while IFS= read -r next; do
        [ -f "$src/$next" ] && queue+=("$next")
      done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$src/$file")
    done
  fi
  # Every folder of src/ is in the table, and there are no loose sources.
  for folder in "$src"/*/; do
    folder=$(basename "$folder")
    [ -n "${allowed[$folder]+x}" ] || echo "src/$folder/ is not in the folder table"
  done
  find "$src" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) -printf 'src/%f lies outside every folder\n'
  # Builds take whole folders: a CMake file names no source of src/ but an
  # entry point (and a file's compile options).
  grep -n -E 'src/[a-z]+/[a-z0-9_]+\.(cpp|h)' "$1/CMakeLists.txt" "$1"/cmake/*.cmake "$src"/*/CMakeLists.txt 2>/dev/null |
    grep -v -E '(^|[/_])main\.cpp|set_source_files_properties|set_property\(SOURCE' |
    sed 's/^/a hand list of sources: /' || true
}

failures=$(check_tree "$root")
if [ -n "$failures" ]; then
  echo "$failures" | sed 's/^/FAIL: /' >&2
  exit 1
fi

# The checker itself must catch what it is for: a copy of the tree with a
# platform header in runner/ and app/, linux/ included from web/, and SDL
# under the Linux main.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$root/src" "$root/CMakeLists.txt" "$root/cmake" "$copy/"
mkdir -p "$copy/src/app"
echo '#include <SDL.h>' >>"$copy/src/runner/key_script.cpp"
echo '#include <X11/Xlib.h>' >"$copy/src/app/planted.h"
echo '#include "linux/window_host.h"' >>"$copy/src/web/web_host.h"
echo '#include "record/recorder.h"' >>"$copy/src/win/win_main.cpp"
echo '#include <SDL.h>' >>"$copy/src/linux/posix_file_store.h"
planted=$(check_tree "$copy")
for expected in 'runner/key_script.cpp includes the platform header <SDL.h>' \
  'app/planted.h includes the platform header <X11/Xlib.h>' \
  'web/web_host.h includes linux/window_host.h' 'win/win_main.cpp includes record/recorder.h' \
  'linux/main.cpp sees <SDL.h> through linux/posix_file_store.h'; do
  if [[ $planted != *"$expected"* ]]; then
    echo "FAIL: the layout check missed: $expected" >&2
    exit 1
  fi
done
echo "layout: every include follows the folder rules"
