#!/usr/bin/env bash
# Builds the Debian package dist/thalassor_VERSION_ARCH.deb with Debian's own
# tools (dpkg-buildpackage and debhelper, from debian/) in a copy of the
# sources under build-deb/, and checks it with lintian: any error or warning
# fails. Installs the packages it needs first.
#
#   scripts/package-deb.sh [--test]
#
# --test  also test the package as installed: unpacked into a scratch
#         directory, its program started from its desktop entry under Xvfb,
#         its tools, manual pages, icons and metadata checked
#         (tests/package/test_package.py). Nothing is installed on the
#         machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
work="$root/build-deb"
test_it=0

while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    --test) test_it=1; shift ;;
    *) echo "package-deb.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh" "$root/scripts/debian-packages.txt" "$root/scripts/test-packages.txt"

version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
arch="$(dpkg --print-architecture)"
deb="thalassor_${version}_${arch}.deb"

# dpkg-buildpackage builds in the source tree and writes its results beside
# it, so it works on a copy: the files git knows, and new ones it does not
# ignore (or everything but build output where there is no git).
rm -rf "$work"
mkdir -p "$work/source"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$work/source"
else
  tar -C "$root" --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . |
    tar -xf - -C "$work/source"
fi

echo "package-deb.sh: building $deb (log: ${work#"$root"/}/build.log)"
if ! (cd "$work/source" && dpkg-buildpackage -b -us -uc -j"$jobs") >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  echo "package-deb.sh: the package build failed; the whole log is $work/build.log" >&2
  exit 1
fi

mkdir -p "$root/dist"
cp "$work/$deb" "$root/dist/"
# The detached debug symbols, unless DEB_BUILD_OPTIONS=noautodbgsym.
if [ -e "$work/thalassor-dbgsym_${version}_${arch}.deb" ]; then
  cp "$work/thalassor-dbgsym_${version}_${arch}.deb" "$root/dist/"
fi
echo "package-deb.sh: wrote dist/$deb"

echo "package-deb.sh: lintian dist/$deb"
lint=(lintian --fail-on error,warning)
# Lintian advises against running as root, and needs no privileges.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp)
  if "${as_nobody[@]}" test -r "$root/dist/$deb"; then
    lint=("${as_nobody[@]}" "${lint[@]}")
  fi
fi
"${lint[@]}" "$root/dist/$deb"

if [ "$test_it" = 1 ]; then
  python3 "$root/tests/package/test_package.py" "$root/dist/$deb"
fi
