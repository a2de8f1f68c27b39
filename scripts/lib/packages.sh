# shellcheck shell=bash
# Sourced by the scripts that install Debian packages: apt-get as root or
# through sudo, never asking anything, since CI has no terminal and a
# question from a package would stop the install.

# apt-get [VARIABLE=VALUE...] ARGS...: as root, through sudo otherwise, with
# the variables set. They and DEBIAN_FRONTEND go on apt-get's own command
# line, as sudo drops them from the environment. The lock is waited for, as
# another install may be running.
apt_get() {
  local sudo=() variables=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  while [[ "${1:-}" == *=* ]]; do variables+=("$1"); shift; done
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${variables[@]}" apt-get -o DPkg::Lock::Timeout=900 "$@"
}

# missing_packages PACKAGE...: prints those of them that are not installed.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# install_packages PACKAGE...: installs those of them that are missing
# (without recommends), after saying which and how much apt downloads and
# how much disk it takes: apt's own figures, asked for with --assume-no,
# so nothing waits for an answer.
install_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing the missing packages: ${missing[*]} (with what they depend on)"
  apt_get update -qq
  apt_get LC_ALL=C install --assume-no --no-install-recommends "${missing[@]}" 2>/dev/null |
    grep -E '^(.* newly installed,|Need to get|After this operation)' || true
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
}
