#!/usr/bin/env bash
# What the scripts share, sourced by them rather than run:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/common.sh"
#
# sets root (the source folder, this file's parent's parent) and jobs (one
# build job per core, as nproc counts them), and defines
#   configure_build DIR [CMAKE OPTIONS...]  configure DIR as build/ is:
#                                           RelWithDebInfo, plus the options
#   script_help FILE                        print FILE's opening comment, its
#                                           help text
#   project_version BUILD                   the version BUILD was configured with
#   source_date                             the sources' date, in seconds since
#                                           1970: SOURCE_DATE_EPOCH when set, else
#                                           the last commit's (now without git)
#   find_root                               set as_root to what runs a command as
#                                           root (nothing as root; sudo where it
#                                           serves), or fail with why_no_root and
#                                           what_to_do set
#   pack_zip BUILD NAME [DIR]               zip BUILD/zip/NAME into DIR/NAME.zip
#                                           (DIR: dist/), the same bytes from the
#                                           same sources
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  esac
  echo "common.sh: the other scripts source this file; it does nothing run (try --help)" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

configure_build() {
  local build="$1"; shift
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# The help text is the comment from the second line to the first line of code.
script_help() {
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$1"
}

project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# sudo serves when it needs no password, or can ask for it on a terminal
# and then lets the user in; otherwise the caller says in one line what
# needed root and what to do, rather than leave the user with sudo's words.
find_root() {
  as_root=()
  why_no_root=""
  what_to_do=""
  [ "$(id -u)" -ne 0 ] || return 0
  if ! command -v sudo >/dev/null 2>&1; then
    why_no_root="sudo is not installed"
    what_to_do="run this as root, or install sudo with the right to use it"
  elif sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; then
    as_root=(sudo)
    return 0
  elif [ -t 0 ]; then
    why_no_root="sudo does not let $(id -un 2>/dev/null || id -u) run commands as root"
    what_to_do="run this as root, or as a user sudo lets in"
  else
    why_no_root="sudo needs a password and there is no terminal to ask for it on"
    what_to_do="run this as root, or on a terminal"
  fi
  return 1
}

source_date() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
  else
    git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s
  fi
}

# Fixed times (the sources' date) and no extra attributes, so the same
# sources make the same zip.
pack_zip() {
  local build="$1" name="$2" dist="${3:-$root/dist}" when
  when="$(source_date)"
  find "$build/zip" -exec touch -h -d "@$when" {} +
  mkdir -p "$dist"
  dist="$(cd "$dist" && pwd)"
  rm -f "$dist/$name.zip"
  (cd "$build/zip" && TZ=UTC zip -q -X -r "$dist/$name.zip" "$name")
  echo "Wrote ${dist#"$root"/}/$name.zip"
}
