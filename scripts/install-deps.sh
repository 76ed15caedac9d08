#!/usr/bin/env bash
# Installs the Debian packages listed in debian-packages.txt (what building
# and running need), or in the lists given, that are not installed yet;
# installs nothing when all are present. Uses sudo when not run as root.
# apt's output goes to a log file, named when the install fails.
#
#   scripts/install-deps.sh [LIST...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
esac
lists=("$@")
[ "${#lists[@]}" -gt 0 ] || lists=("$here/debian-packages.txt")
for list in "${lists[@]}"; do
  if [ ! -f "$list" ]; then
    echo "install-deps.sh: no package list '$list' (try --help)" >&2
    exit 2
  fi
done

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

# A package on two lists is asked for once.
missing=()
declare -A seen=()
while read -r pkg; do
  pkg="${pkg%%#*}"
  pkg="$(echo "$pkg" | tr -d '[:space:]')"
  [ -n "$pkg" ] && [ -z "${seen[$pkg]:-}" ] || continue
  seen[$pkg]=1
  installed "$pkg" || missing+=("$pkg")
done < <(cat "${lists[@]}")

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

# One line here; dpkg's lines for every package unpacked and set up go to
# the log, which is kept and named only when something fails.
echo "install-deps.sh: installing ${#missing[@]} missing packages: ${missing[*]}"
log="$(mktemp "${TMPDIR:-/tmp}/thalassor-install-deps.XXXXXX")"
export DEBIAN_FRONTEND=noninteractive
status=0
{ "${as_root[@]}" apt-get update -qq &&
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1 ||
  status=$?
if [ "$status" -ne 0 ]; then
  tail -n 15 "$log" >&2
  echo "install-deps.sh: installing failed (status $status); apt-get's output is in $log" >&2
  exit "$status"
fi
rm -f "$log"
