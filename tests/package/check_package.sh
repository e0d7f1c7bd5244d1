#!/bin/sh
# Builds the Debian package of the build in $1 (version $2) into a temporary
# directory and checks what it holds.
set -u
build=$1
version=$2
out=$(mktemp -d /tmp/krontvix-package-XXXXXX)
trap 'rm -rf "$out"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    problem "cpack -G DEB failed"
    exit 1
fi
deb="$out/krontvix_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$out"; problem "no $deb"; exit 1; }

dpkg-deb -c "$deb" | awk '{ print $NF }' >"$out/files"
for f in ./usr/bin/krontvix \
         ./usr/share/krontvix/KRONTVIX.FNT ./usr/share/krontvix/FONT.FNT ./usr/share/krontvix/KRONTVIX.HLP \
         ./usr/share/krontvix/SAMPLE.DAT ./usr/share/krontvix/FONT.LICENSE \
         ./usr/share/man/man1/krontvix.1 \
         ./usr/share/applications/krontvix.desktop \
         ./usr/share/icons/hicolor/64x64/apps/krontvix.png \
         ./usr/lib/krontvix/krontvix-window.so ./usr/lib/krontvix/krontvix-png.so; do
    grep -qx "$f" "$out/files" || problem "the package has no $f"
done
grep -v -e '^\./usr/bin/' -e '^\./usr/share/' -e '^\./usr/lib/$' -e '^\./usr/lib/krontvix/' -e '^\./usr/$' \
    -e '^\./$' "$out/files" | grep . &&
    problem "files outside /usr/bin, /usr/lib/krontvix and /usr/share (above)"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in
    *libc6*) ;;
    *) problem "Depends does not name the C library: the dependencies were not computed" ;;
esac

dpkg-deb -x "$deb" "$out/root"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$out/root/usr/share/man/man1/krontvix.1" 2>&1 >"$out/page")
[ -z "$warnings" ] || problem "man -l warns: $warnings"
grep -q "EXIT STATUS" "$out/page" || problem "the manual page did not render"

if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$out/root/usr/share/applications/krontvix.desktop" || problem "the desktop entry is not valid"
fi
exit $fail
