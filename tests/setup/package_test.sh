#!/bin/sh
# The install rules and the Debian package: where each file lands, and the
# package's file list and metadata.
#   package_test.sh BUILD_DIR
set -eu
build=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/corvina-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
for f in bin/cvnview lib/corvina/setup share/applications/Corvina.desktop \
         share/icons/hicolor/scalable/apps/corvina.svg share/doc/Corvina/README.TXT; do
  [ -e "$tmp/prefix/$f" ] || fail "cmake --install put no $f"
done
[ -x "$tmp/prefix/bin/cvnview" ] || fail "cvnview is not executable"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp/prefix/share/applications/Corvina.desktop" || fail "invalid desktop entry"
fi

command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 0; }
(cd "$build" && cpack -G DEB -B "$tmp/package" >/dev/null) || fail "cpack failed"
deb=$(ls "$tmp"/package/corvina_*.deb) || fail "no package made"
info=$(dpkg-deb -I "$deb")
for want in "Package: corvina" "Version: 2.0b" "Architecture: amd64" "Section: graphics" \
            "libqt6widgets6 (>= 6.4)" "libzip4" "libfluidsynth3" "Homepage: https://corvina.example.org/"; do
  echo "$info" | grep -qF "$want" || fail "package metadata lacks '$want'"
done
list=$(dpkg-deb -c "$deb" | awk '{print $6}')
for want in ./usr/bin/cvnview ./usr/lib/corvina/setup ./usr/share/applications/Corvina.desktop \
            ./usr/share/icons/hicolor/scalable/apps/corvina.svg ./usr/share/doc/Corvina/README.TXT; do
  echo "$list" | grep -qx "$want" || fail "package lacks $want"
done
# Nothing outside /usr, nothing of the build tree.
echo "$list" | grep -v '^\./usr/' | grep -v '^\./$' && fail "files outside /usr" || true
echo "package test passed: $(basename "$deb")"
