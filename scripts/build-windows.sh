#!/usr/bin/env bash
# Cross-builds Thalassor for 64-bit Windows on a Debian machine and packs
#   dist/thalassor-<version>-windows-x86_64.zip
# the folder a Windows user unpacks and double-clicks: thalassor.exe, the
# screensaver thalassor.scr, the two tools, the two texture files and
# README.txt.
#
# One command: it installs the Debian packages that are missing
# (windows-packages.txt), builds freeglut for Windows from Debian's own
# freeglut source package (once; kept in the build directory), builds the
# program and its tools with mingw-w64 (cmake/mingw-w64-x86_64.cmake),
# statically linked so that they need no DLL but Windows' own, and paints
# the texture files with the Windows texture tool run under Wine. The same
# sources make the same zip, byte for byte: the linker stamps the programs
# with the sources' date (SOURCE_DATE_EPOCH, else the last commit's), not
# the time of the build.
#
# Usage: scripts/build-windows.sh [--build-dir DIR] [--dist-dir DIR] [--no-zip]
#   --build-dir DIR  build there instead of build-windows/ (also the place of
#                    the freeglut build and of Wine's prefix)
#   --dist-dir DIR   write the zip there instead of dist/
#   --no-zip         build only
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$root/build-windows"
dist="$root/dist"
make_zip=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) [ $# -ge 2 ] || { echo "build-windows.sh: --build-dir needs a directory" >&2; exit 2; }
                 build="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    --dist-dir) [ $# -ge 2 ] || { echo "build-windows.sh: --dist-dir needs a directory" >&2; exit 2; }
                dist="$2"; shift 2 ;;
    --no-zip) make_zip=0; shift ;;
    -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "build-windows.sh: unknown argument '$1'; try --help" >&2; exit 2 ;;
  esac
done
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

"$root/scripts/install-deps.sh" "$root/scripts/windows-packages.txt"
mkdir -p "$build"

# --- freeglut, from Debian's source package -------------------------------

# apt's options for the source package: none, the machine's configuration,
# or a private one in the build folder (set by private_source_lists).
apt_options=()
apt_dir="$build/apt"

freeglut_version() {
  { apt-cache "${apt_options[@]}" showsrc freeglut 2>/dev/null || true; } | sed -n "s/^Version: //p" | head -n 1
}

# Where the machine's apt lists hold no source entries: a private apt
# configuration in the build folder, its own source list, lists and cache,
# with deb-src entries copied from the machine's deb entries for the
# archive the freeglut binaries come from. Nothing of the machine's apt
# state changes, and no root is needed; the lists are kept for the next
# build and read again only when they fall short.
private_source_lists() {
  local uri archive sl sp
  apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
               -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
  [ ! -f "$apt_dir/sources.list.d/freeglut.sources" ] || return 0
  uri="$(apt-get download --print-uris libglut-dev 2>/dev/null | sed -n "s/^'\([^']*\)'.*/\1/p" | head -n 1)"
  archive="${uri%%/pool/*}"
  if [ -z "$uri" ] || [ "$archive" = "$uri" ]; then
    echo "build-windows.sh: apt does not say where libglut-dev comes from; is this Debian with its archive in the apt lists?" >&2
    exit 1
  fi
  eval "$(apt-config shell sl Dir::Etc::sourcelist/f sp Dir::Etc::sourceparts/d)"
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/sources.list"
  python3 "$root/scripts/apt_source_entries.py" "$archive" "$sl" "$sp" > "$apt_dir/sources.list.d/freeglut.sources.new"
  mv "$apt_dir/sources.list.d/freeglut.sources.new" "$apt_dir/sources.list.d/freeglut.sources"
  echo "Source entries for $archive in $apt_dir (copied from the machine's deb entries)"
}

# Root's downloads run as apt's own user, who may not reach the build
# folder; apt then downloads as root and says so, which is no fault here.
apt_quietly() {
  "$@" 2>&1 | { grep -v '^W: Download is performed unsandboxed' || true; }
}

update_private_lists() {
  apt_quietly apt-get "${apt_options[@]}" update -qq
}

fg="$build/freeglut"
version="$(freeglut_version)"
updated=0
if [ -z "$version" ]; then
  private_source_lists
  version="$(freeglut_version)"
  if [ -z "$version" ]; then
    update_private_lists
    updated=1
    version="$(freeglut_version)"
  fi
  if [ -z "$version" ]; then
    echo "build-windows.sh: apt knows no source package freeglut, even with source entries" >&2
    exit 1
  fi
fi
compiler="$(x86_64-w64-mingw32-gcc-win32 --version | head -n 1)"
stamp="freeglut $version; $compiler; $(sha256sum "$toolchain" | cut -d' ' -f1)"
if [ -f "$fg/install/lib/libglut.a" ] && [ "$(cat "$fg/stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "freeglut $version for Windows: already built in $fg"
else
  echo "Building freeglut $version for Windows from Debian's source package"
  rm -rf "$fg"
  mkdir -p "$fg/source"
  fetch() { (cd "$fg/source" && apt_quietly apt-get "${apt_options[@]}" source -qq --only-source "freeglut=$version"); }
  # Kept lists may name a version the archive has since replaced.
  if ! fetch && [ "${#apt_options[@]}" -gt 0 ] && [ "$updated" -eq 0 ]; then
    update_private_lists
    version="$(freeglut_version)"
    stamp="freeglut $version; $compiler; $(sha256sum "$toolchain" | cut -d' ' -f1)"
    rm -rf "$fg/source" && mkdir -p "$fg/source"
    fetch || true
  fi
  src="$(find "$fg/source" -mindepth 1 -maxdepth 1 -type d -name 'freeglut-*' | head -n 1)"
  if [ -z "$src" ] || [ ! -f "$src/CMakeLists.txt" ]; then
    echo "build-windows.sh: apt-get source freeglut=$version left no source tree in $fg/source" >&2
    exit 1
  fi
  # Static only, named glut with <GL/glut.h> as on Linux; no demos.
  cmake -S "$src" -B "$fg/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$fg/install" -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
    -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_REPLACE_GLUT=ON -DFREEGLUT_BUILD_DEMOS=OFF >/dev/null
  cmake --build "$fg/build" -j "$jobs" >/dev/null
  cmake --install "$fg/build" >/dev/null
  echo "$stamp" > "$fg/stamp"
fi

# --- Wine, to run the Windows programs on this machine ---------------------

wine="$(command -v wine64 || true)"
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ]; then
  echo "build-windows.sh: no wine64 program (looked on PATH and at /usr/lib/wine/wine64)" >&2
  exit 1
fi
wineserver="$(dirname "$wine")/wineserver"
prefix="$build/wine-prefix"
launcher="$build/wine-run"
cat > "$launcher" <<EOF
#!/bin/sh
# Runs a Windows program of this build under Wine, in the build's own prefix,
# without the Mono and Gecko installers' dialogs and without Wine's notes.
WINEPREFIX='$prefix'; export WINEPREFIX
WINEDLLOVERRIDES="\${WINEDLLOVERRIDES-mscoree,mshtml=}"; export WINEDLLOVERRIDES
WINEDEBUG="\${WINEDEBUG--all}"; export WINEDEBUG
# Wine's server outlives the program: started here, it holds none of the
# caller's output pipes open (it does nothing when one is running).
'$wineserver' </dev/null >/dev/null 2>&1 || true
# Without Wine's preloader (Debian ships none), a randomised address space
# now and then takes the place Wine needs ("failed to map the shared user
# data"); a fixed layout never does.
exec setarch "\$(uname -m)" --addr-no-randomize '$wine' "\$@"
EOF
chmod +x "$launcher"
if [ ! -f "$prefix/.thalassor-ready" ]; then
  echo "Creating Wine's prefix in $prefix (once)"
  rm -rf "$prefix"
  (unset DISPLAY WAYLAND_DISPLAY; "$launcher" wineboot --init >/dev/null 2>&1)
  # On an X server without a window manager (as in the tests), a window
  # becomes the active one, which gets the keys, when it gets the focus.
  "$launcher" reg add 'HKCU\Software\Wine\X11 Driver' /v UseTakeFocus /d N /f >/dev/null 2>&1
  WINEPREFIX="$prefix" "$wineserver" -w
  touch "$prefix/.thalassor-ready"
fi

# --- The program and its tools ---------------------------------------------

# mingw-w64's linker writes SOURCE_DATE_EPOCH into the programs' headers
# instead of the time of the link (and so the checksum follows). The date is
# not in any command line, so programs linked for another date are linked
# again.
SOURCE_DATE_EPOCH="$(source_date)"
export SOURCE_DATE_EPOCH
if [ "$(cat "$build/source-date" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
  for dir in app tools tests; do
    [ ! -d "$build/$dir" ] || find "$build/$dir" -name '*.exe' -type f -delete
  done
  echo "$SOURCE_DATE_EPOCH" > "$build/source-date"
fi

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DFreeGLUT_DIR="$fg/install/lib/cmake/FreeGLUT" -DCMAKE_CROSSCOMPILING_EMULATOR="$launcher" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTHALASSOR_BUILD_TESTS=OFF -DTHALASSOR_BUILD_BENCHMARKS=OFF \
  -DTHALASSOR_WINE_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

[ "$make_zip" -eq 1 ] || exit 0

# --- The zip ----------------------------------------------------------------

version="$(project_version "$build")"
name="thalassor-$version-windows-x86_64"
stage="$build/zip/$name"
rm -rf "$build/zip"
mkdir -p "$stage"
cp "$build/app/thalassor.exe" "$build/app/thalassor.scr" "$build/tools/thalassor-trace.exe" "$build/tools/thalassor-textures.exe" \
   "$build/app/sand.raw" "$build/app/surface.raw" "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe "$stage"/*.scr
# The keys and the mouse from the README, with Windows line ends for Notepad.
python3 "$root/packaging/windows_readme.py" "$root/packaging/windows-readme.txt" "$root/README.md" \
  "$version" "$stage/README.txt"
pack_zip "$build" "$name" "$dist"
