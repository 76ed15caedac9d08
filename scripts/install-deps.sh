#!/usr/bin/env bash
# Installs the Debian packages listed in debian-packages.txt (what building
# and running need), or in the lists given, that are not installed yet;
# installs nothing when all are present. Uses sudo when not run as root, and
# says in one line what to do when neither can be had. It counts what apt
# will install (the packages missing and what they need), says one line a
# phase, and keeps apt's whole output in build-logs/install-deps.log.
#
#   scripts/install-deps.sh [--log FILE] [LIST...]
#
# --log FILE: apt's output goes to FILE instead.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
log="$root/build-logs/install-deps.log"
case "${1:-}" in
  -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;;
  --log)
    [ $# -ge 2 ] || { echo "install-deps.sh: --log needs a file (try --help)" >&2; exit 2; }
    log="$2"; shift 2 ;;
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

if ! find_root; then
  these="these ${#missing[@]} packages are missing and installing them"
  [ "${#missing[@]}" -ne 1 ] || these="this package is missing and installing it"
  echo "install-deps.sh: $these needs root, but $why_no_root: $what_to_do: ${missing[*]}" >&2
  exit 1
fi

# One line a phase here; apt's and dpkg's lines go to the log.
mkdir -p "$(dirname "$log")"
: >"$log"
shown="${log#"$root"/}"
export DEBIAN_FRONTEND=noninteractive
apt_step() {
  local status=0
  "$@" >>"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 15 "$log" >&2
    echo "install-deps.sh: installing failed (status $status); apt's output is in $shown" >&2
    exit "$status"
  fi
}
echo "install-deps.sh: updating apt's package lists"
apt_step "${as_root[@]}" apt-get update -qq
# What apt will install, counted by apt itself: the missing packages and
# everything they need that is not there yet.
apt_step apt-get install -s --no-install-recommends "${missing[@]}"
total="$(grep -c '^Inst ' "$log" || true)"
echo "install-deps.sh: installing ${#missing[@]} missing $([ "${#missing[@]}" -eq 1 ] && echo package ||
  echo packages), $total in all with what they need: ${missing[*]}"
echo "install-deps.sh: downloading"
apt_step "${as_root[@]}" apt-get install -y -qq --download-only --no-install-recommends "${missing[@]}"
echo "install-deps.sh: unpacking and setting up"
apt_step "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps.sh: installed $total packages; apt's output is in $shown"
