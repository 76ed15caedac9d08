#!/usr/bin/env bash
# Serves the built web page (scripts/build-web.sh) on this machine only, at
# 127.0.0.1, and prints the address to open; Ctrl-C stops it.
#
# Usage: scripts/serve-web.sh [--dir DIR] [PORT]
#   PORT     the port to listen on (default 8000; 0: any free one)
#   --dir D  serve D instead of build-web/platform/web/page (an unpacked zip, say)
# It answers only requests addressed to 127.0.0.1:PORT or localhost:PORT,
# serves only the files inside the folder, gzipped where the browser takes
# it, and exits 2 with one line when it cannot listen (a port in use, say).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
dir="$root/build-web/platform/web/page"
port=8000
port_given=
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) [ $# -ge 2 ] || { echo "serve-web.sh: --dir needs a directory" >&2; exit 2; }
           dir="$2"; shift 2 ;;
    -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;;
    *[!0-9]*|'') echo "serve-web.sh: '$1' is no port number; try --help" >&2; exit 2 ;;
    *) [ -z "$port_given" ] || { echo "serve-web.sh: one port only (usage: serve-web.sh [--dir DIR] [PORT])" >&2; exit 2; }
       port="$1"; port_given=1; shift ;;
  esac
done
if [ ! -f "$dir/index.html" ]; then
  echo "serve-web.sh: no page in $dir: build it first with scripts/build-web.sh" >&2
  exit 1
fi
exec python3 "$root/scripts/serve_web.py" "$dir" "$port"
