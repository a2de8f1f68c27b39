#!/usr/bin/env bash
# Lintian on the packages that scripts/package left in build-deb/: no error
# and no warning (pedantic and informational tags are listed, not failed).
# Usage: lintian_test.sh [BUILD_DEB_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-deb}

command -v lintian >/dev/null || { echo "FAIL: lintian is missing (apt-get install lintian)" >&2; exit 1; }
shopt -s nullglob
changes=("$dir"/glimpt10_*.changes)
[ ${#changes[@]} -eq 1 ] || { echo "FAIL: expected one glimpt10_*.changes in $dir (run scripts/package)" >&2; exit 1; }

report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
# The .changes names every .deb of the build (the program and its debug
# symbols). Overridden tags (debian/*.lintian-overrides, each with its
# reason) are listed as O: but do not count: --show-overrides would count
# them, so the verdict comes from a run without it.
lintian --pedantic --display-info --fail-on error,warning "${changes[0]}" >/dev/null 2>&1 || status=$?
lintian --pedantic --display-info --show-overrides "${changes[0]}" >"$report" 2>&1 || true
grep -v '^running with root privileges' "$report" || true
for tag in E W I P O; do
  printf '%s: %s  ' "$tag" "$(grep -c "^$tag: " "$report" || true)"
done
echo
if [ "$status" -ne 0 ]; then
  echo "FAIL: lintian reports errors or warnings (exit $status)" >&2
  exit 1
fi
echo "lintian: no errors, no warnings"
