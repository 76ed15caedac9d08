#!/usr/bin/env bash
# Installs the Debian packages listed in debian-packages.txt (or in the list
# given as the argument) that are not installed yet; installs nothing when
# all are present. Uses sudo when not run as root.
#
#   scripts/install-deps.sh [LIST]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
esac
list="${1:-$here/debian-packages.txt}"
if [ ! -f "$list" ]; then
  echo "install-deps.sh: no package list '$list' (try --help)" >&2
  exit 2
fi

# With a second architecture enabled, dpkg-query answers once per
# architecture it knows the package for; only the machine's own (or "all",
# for architecture-independent packages) counts.
native="$(dpkg --print-architecture 2>/dev/null || true)"
installed() {
  local own="$native" arch flag state
  case "$1" in *:*) own="${1##*:}" ;; esac
  while read -r arch _ flag state; do
    if [ "$arch" = "$own" ] || [ "$arch" = all ]; then
      [ "$flag" = ok ] && [ "$state" = installed ] && return 0
    fi
  done < <(dpkg-query -W -f='${Architecture} ${Status}\n' "$1" 2>/dev/null || true)
  return 1
}

missing=()
while read -r pkg; do
  pkg="${pkg%%#*}"
  pkg="$(echo "$pkg" | tr -d '[:space:]')"
  [ -n "$pkg" ] || continue
  installed "$pkg" || missing+=("$pkg")
done < "$list"

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
  echo "These packages are missing and this is not a Debian-like system (no apt-get): ${missing[*]}" >&2
  echo "Install their equivalents with your package manager, then run this again." >&2
  exit 1
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing packages ${missing[*]}, and sudo is not available: run this script as root." >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
