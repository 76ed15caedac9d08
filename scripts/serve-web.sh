#!/usr/bin/env bash
# Serves the built web page (scripts/build-web.sh) on this machine only, at
# 127.0.0.1, and prints the address to open; Ctrl-C stops it.
#
# Usage: scripts/serve-web.sh [--dir DIR] [PORT]
#   PORT     the port to listen on (default 8000; 0: any free one)
#   --dir D  serve D instead of build-web/platform/web/page (an unpacked zip, say)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
dir="$root/build-web/platform/web/page"
port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) [ $# -ge 2 ] || { echo "serve-web.sh: --dir needs a directory" >&2; exit 2; }
           dir="$2"; shift 2 ;;
    -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;;
    *[!0-9]*|'') echo "serve-web.sh: '$1' is no port number; try --help" >&2; exit 2 ;;
    *) port="$1"; shift ;;
  esac
done
if [ ! -f "$dir/index.html" ]; then
  echo "serve-web.sh: no page in $dir: build it first with scripts/build-web.sh" >&2
  exit 1
fi
exec python3 "$root/scripts/serve_web.py" "$dir" "$port"
