#!/usr/bin/env bash
# Builds the Debian packages dist/thalassor_VERSION_ARCH.deb (the game),
# dist/thalassor-tools_VERSION_ARCH.deb (the tools) and
# dist/thalassor-screensaver_VERSION_ARCH.deb (the screensaver) with Debian's own tools
# (dpkg-buildpackage and debhelper, from debian/) in a copy of the sources
# under build-deb/, and checks them with lintian: any error or warning fails.
# Installs the packages it needs first.
#
#   scripts/package-deb.sh [--test [--no-piuparts]]
#
# --test  also test the packages as installed: unpacked into scratch
#         directories, the game's command started under Xvfb, the tools,
#         manual pages, icons, metadata and each package's dependencies
#         checked (tests/packaging/test_package.py); then each package on its
#         own through piuparts, Debian's install, purge and leftover-files
#         test, in a fresh chroot of the machine's release made by debootstrap
#         from the archive the machine's apt lists name. Nothing is installed
#         on the machine; the chroot lives in build-deb/ and is removed, and
#         its base is kept there for the next run (piuparts brings it up to
#         date). piuparts needs root: sudo is used otherwise, and where
#         neither can be had piuparts is left out with a line that says so
#         (the rest still runs and must pass).
# --no-piuparts  with --test, leave piuparts out.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
work="$root/build-deb"
test_it=0
piuparts=1

while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) script_help "$0"; exit 0 ;;
    --test) test_it=1; shift ;;
    --no-piuparts) piuparts=0; shift ;;
    *) echo "package-deb.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh" "$root/scripts/debian-packages.txt" "$root/scripts/test-packages.txt"

version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
arch="$(dpkg --print-architecture)"
mapfile -t packages < <(sed -n 's/^Package: *//p' "$root/debian/control")
debs=()
for package in "${packages[@]}"; do debs+=("${package}_${version}_${arch}.deb"); done

# dpkg-buildpackage builds in the source tree and writes its results beside
# it, so it works on a copy: the files git knows, and new ones it does not
# ignore (or everything but build output where there is no git). The
# piuparts chroot's base outlives the rest.
base_dir="$work/piuparts-base"
mkdir -p "$work"
find "$work" -mindepth 1 -maxdepth 1 ! -path "$base_dir" -exec rm -rf --one-file-system {} +
mkdir -p "$work/source"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$work/source"
else
  tar -C "$root" --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . |
    tar -xf - -C "$work/source"
fi

echo "package-deb.sh: building ${debs[*]} (log: ${work#"$root"/}/build.log)"
if ! (cd "$work/source" && dpkg-buildpackage -b -us -uc -j"$jobs") >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  echo "package-deb.sh: the package build failed; the whole log is $work/build.log" >&2
  exit 1
fi

mkdir -p "$root/dist"
for package in "${packages[@]}"; do
  cp "$work/${package}_${version}_${arch}.deb" "$root/dist/"
  # The detached debug symbols, unless DEB_BUILD_OPTIONS=noautodbgsym.
  if [ -e "$work/${package}-dbgsym_${version}_${arch}.deb" ]; then
    cp "$work/${package}-dbgsym_${version}_${arch}.deb" "$root/dist/"
  fi
  echo "package-deb.sh: wrote dist/${package}_${version}_${arch}.deb"
done

echo "package-deb.sh: lintian ${debs[*]}"
lint=(lintian --fail-on error,warning)
# Lintian advises against running as root, and needs no privileges.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp)
  if "${as_nobody[@]}" test -r "$root/dist/${debs[0]}" 2>/dev/null; then
    lint=("${as_nobody[@]}" "${lint[@]}")
  fi
fi
(cd "$root/dist" && "${lint[@]}" "${debs[@]}")

[ "$test_it" = 1 ] || exit 0

(cd "$root/dist" && python3 "$root/tests/packaging/test_package.py" "${debs[@]}")

if [ "$piuparts" -eq 0 ]; then
  echo "package-deb.sh: piuparts left out (--no-piuparts)"
  exit 0
fi
if ! find_root; then
  echo "package-deb.sh: piuparts left out: it needs root, but $why_no_root (for piuparts," \
       "$what_to_do); the packages were tested as installed into a scratch root"
  exit 0
fi

# The chroot is the machine's own release, from the archive (and its updates
# and security suites) the machine installs from.
release="$( (. /etc/os-release && echo "${VERSION_CODENAME:-}") )"
if [ -z "$release" ]; then
  echo "package-deb.sh: /etc/os-release names no VERSION_CODENAME for piuparts' chroot" >&2
  exit 1
fi
mapfile -t mirror < <(python3 "$root/scripts/piuparts_mirror.py" "$release" \
  /etc/apt/sources.list /etc/apt/sources.list.d)
[ "${#mirror[@]}" -gt 0 ] || exit 1

# The base is made afresh when it is a week old or was made for other
# options; piuparts updates and upgrades it before each test anyway.
base="$base_dir/base.tgz"
key="$(printf '%s\n' "$(piuparts --version 2>&1)" "${mirror[@]}")"
if [ ! -e "$base" ] || [ "$(cat "$base_dir/key" 2>/dev/null)" != "$key" ] ||
   [ -n "$(find "$base" -mtime +6)" ]; then
  # The folder is the user's; only a chroot left inside by a run stopped
  # half-way would need root.
  rm -rf "$base_dir" 2>/dev/null || "${as_root[@]}" rm -rf "$base_dir"
fi
mkdir -p "$base_dir" "$work/piuparts"

# One package, alone in its own chroot, made from the base (saved as the
# base when there is none yet). Its log is build-deb/piuparts-PACKAGE.log.
piuparts_one() {
  local deb="$1" log="$work/piuparts-${1%%_*}.log" start=(--basetgz="$base")
  [ -e "$base" ] || start=(--save="$base")
  "${as_root[@]}" piuparts --tmpdir="$work/piuparts" --log-file="$log" --no-upgrade-test \
    "${mirror[@]}" "${start[@]}" "$root/dist/$deb" >/dev/null 2>&1
}

# The tests run side by side, the later ones once the base is there.
echo "package-deb.sh: piuparts ${debs[*]} (logs: ${work#"$root"/}/piuparts-*.log)"
pids=()
for deb in "${debs[@]}"; do
  while [ "${#pids[@]}" -gt 0 ] && [ ! -e "$base" ] && kill -0 "${pids[0]}" 2>/dev/null; do
    sleep 1
  done
  piuparts_one "$deb" &
  pids+=("$!")
done
failed=()
for i in "${!debs[@]}"; do
  wait "${pids[$i]}" || failed+=("${debs[$i]}")
done
printf '%s\n' "$key" >"$base_dir/key"
"${as_root[@]}" rm -rf --one-file-system "$work/piuparts"
if [ "${#failed[@]}" -gt 0 ]; then
  for deb in "${failed[@]}"; do
    tail -n 30 "$work/piuparts-${deb%%_*}.log" >&2
    echo "package-deb.sh: piuparts failed for $deb; the whole log is $work/piuparts-${deb%%_*}.log" >&2
  done
  exit 1
fi
echo "package-deb.sh: piuparts passed for ${debs[*]}"
