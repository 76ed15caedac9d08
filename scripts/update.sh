#!/usr/bin/env bash
# Brings the recorded expectations up to date with the current code,
# building in the build folder what each one needs:
#
#   scripts/update.sh [--build-dir DIR] WHAT...
#
#   traces       the recorded traces in tests/tools/trace/expected, one for each
#                line of tests/tools/trace/trace-cases.txt; then checks that they
#                show what they are for (check_expected_traces.py)
#   golden       the golden pictures in tests/tools/render/images, one for each
#                line of tests/tools/render/cases.txt (the README shows them),
#                and the renderer that drew them, in renderer.txt
#   gl-calls     the GL calls of each golden frame, in tests/tools/render/gl-calls
#                (recorded with apitrace)
#   recordings   the checkpoints of the recordings kept as fixtures (those
#                tests/tools/trace/kept-recordings.txt lists to verify), restamped
#                with the states the current code replays; events stay; and
#                the cut ones it lists cut anew from them
#   clip         the README's animated clip, docs/clip.gif, drawn from
#                docs/clip.txt (it should stay well under 1 MB)
#   screenshots  the program's own window on Xvfb, in docs/screenshots
#                (the Windows ones: scripts/window-screenshots.py --windows)
#   web-clip     the web page's clip, docs/web-clip.gif: the same replay held
#                by the page in headless Chromium, frame by frame
#                (scripts/web-clip.py), over the web build in build-web/
#   web-icons    the web page's icons and favicon, in platform/web/icons: the
#                desktop icon's scene drawn and averaged down as the desktop
#                icons are (scripts/web-icons.sh)
#   all          all of these, in this order
#   test-times   the test command's stage times in docs/testing.md, from the
#                last run of scripts/test.sh, which must have passed
#                (build-logs/test-times.txt); not part of all, since it
#                measures rather than records
#
#   --build-dir DIR  the build to use and bring up to date (default build/)
#
# Read the differences (git diff) and look at every changed picture before
# committing: the tests accept whatever these files hold.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$root/build"
parts=()
all_parts=(traces golden gl-calls recordings clip screenshots web-clip web-icons)

while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;;
    --build-dir)
      [ $# -ge 2 ] || { echo "update.sh: --build-dir needs a directory" >&2; exit 2; }
      build="$2"; shift 2 ;;
    all) parts+=("${all_parts[@]}"); shift ;;
    traces|golden|gl-calls|recordings|clip|screenshots|web-clip|web-icons|test-times) parts+=("$1"); shift ;;
    *) echo "update.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done
if [ "${#parts[@]}" -eq 0 ]; then
  echo "update.sh: say what to update: ${all_parts[*]} or all (try --help)" >&2
  exit 2
fi

golden="$root/tests/tools/render"
render="$build/tools/thalassor-render"
trace="$build/tools/thalassor-trace"
# The empty texture folder of the untextured pictures, removed however the
# run ends.
empty=""
trap '[ -z "$empty" ] || rm -rf "$empty"' EXIT

# An existing build keeps its configuration; a new one gets CMake's default.
build_targets() {
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" -j "$jobs" --target "$@" >/dev/null
}

# The names of the golden cases, in the order of cases.txt.
golden_names() {
  local name _
  while read -r name _; do
    case "$name" in ''|'#'*) continue ;; esac
    echo "$name"
  done < "$golden/cases.txt"
}

update_traces() {
  local dir="$root/tests/tools" name options
  build_targets thalassor-trace
  while read -r name options; do
    case "$name" in ''|'#'*) continue ;; esac
    # The options are words of their own.
    "$trace" $options "$dir/scripts/$name.txt" > "$dir/expected/$name.jsonl"
    echo "traced $name.jsonl"
  done < "$dir/trace-cases.txt"
  python3 "$dir/check_expected_traces.py" "$dir/expected"
}

update_golden() {
  local name ticks textures script texture_dir
  build_targets thalassor-render thalassor-texture-files
  empty="$(mktemp -d)"
  mkdir -p "$golden/images"
  while read -r name ticks textures script; do
    case "$name" in ''|'#'*) continue ;; esac
    case "$textures" in
      textured) texture_dir="$build/app" ;;
      untextured) texture_dir="$empty" ;;
      *) echo "cases.txt: '$name': TEXTURES must be textured or untextured, not '$textures'" >&2; exit 2 ;;
    esac
    "$render" --ticks "$ticks" --textures "$texture_dir" \
      --out "$golden/images/$name.png" "$golden/scripts/$script"
    echo "drew $name.png"
  done < "$golden/cases.txt"
  # Pictures from the same renderer are compared byte for byte.
  "$render" --gl-info > "$golden/images/renderer.txt"
  echo "drawn by: $(tr '\n' ' ' < "$golden/images/renderer.txt")"
}

update_gl_calls() {
  local names
  build_targets thalassor-render thalassor-texture-files
  mapfile -t names < <(golden_names)
  python3 "$golden/gl_calls.py" record "$render" "$build/app" "$golden" "${names[@]}"
}

update_recordings() {
  build_targets thalassor-trace
  python3 "$root/tests/tools/trace/kept_recordings.py" restamp "$trace" "$root"
}

update_clip() {
  build_targets thalassor-render thalassor-texture-files
  # 25 frames a second at 360 x 270: smooth enough, and small.
  "$render" --textures "$build/app" --size 360x270 --every 2 \
    --video "$root/docs/clip.gif" "$root/docs/clip.txt"
  echo "drew docs/clip.gif: $(stat -c %s "$root/docs/clip.gif") bytes"
}

update_screenshots() {
  local targets=(thalassor thalassor-texture-files)
  # With the tests configured, the frame counter lets the screenshots wait
  # for drawn frames.
  cmake -S "$root" -B "$build" >/dev/null
  if grep -q '^THALASSOR_BUILD_TESTS:BOOL=ON$' "$build/CMakeCache.txt"; then
    targets+=(thalassor_swap_counter)
  fi
  build_targets "${targets[@]}"
  python3 "$root/scripts/window-screenshots.py" "$build" "$root/docs/screenshots"
}

update_web_clip() {
  # The web build (which installs what it is missing) bundles docs/clip.txt
  # as it is now; FFmpeg's tools come with the tests' packages.
  "$root/scripts/build-web.sh" --no-zip >/dev/null
  "$root/scripts/install-deps.sh" "$root/scripts/test-packages.txt"
  python3 "$root/scripts/web-clip.py" "$root/build-web/platform/web/page" "$root/docs/web-clip.gif"
}

# The lines test.sh wrote, as a block between the two markers.
update_test_times() {
  local times="$root/build-logs/test-times.txt" doc="$root/docs/testing.md"
  if [ ! -f "$times" ] || ! tail -n 1 "$times" | grep -q '^== test.sh: all passed'; then
    echo "update.sh: $times is not from a run of scripts/test.sh that passed; run it first" >&2
    exit 1
  fi
  if ! grep -qx '<!-- test-times -->' "$doc" || ! grep -qx '<!-- end of test-times -->' "$doc"; then
    echo "update.sh: $doc lacks the lines <!-- test-times --> and <!-- end of test-times -->" >&2
    exit 1
  fi
  awk -v times="$times" '
    $0 == "<!-- test-times -->" {
      print; print ""
      while ((getline line < times) > 0) print "    " line
      print ""; skip = 1; next
    }
    $0 == "<!-- end of test-times -->" { skip = 0 }
    !skip { print }' "$doc" > "$doc.new"
  mv "$doc.new" "$doc"
  echo "wrote the times of $(head -n 1 "$times") into docs/testing.md"
}

update_web_icons() {
  build_targets thalassor-render icon-scale thalassor-texture-files
  "$root/scripts/web-icons.sh" "$build" "$root/platform/web/icons"
  echo "drew platform/web/icons"
}

for part in "${parts[@]}"; do
  "update_${part//-/_}"
done
