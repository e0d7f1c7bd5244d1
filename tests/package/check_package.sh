#!/bin/sh
# Builds the Debian package of the build in $1 (version $2) into a temporary
# directory and checks what it holds, what lintian says of it (every error
# or warning fails but those named below with their reason), and that
# installing, removing and purging it in a scratch root leaves nothing.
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
deb="$out/krontvix_${version}-1_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$out"; problem "no $deb"; exit 1; }

dpkg-deb -c "$deb" | awk '{ print $NF }' >"$out/files"
for f in ./usr/bin/krontvix \
         ./usr/share/krontvix/KRONTVIX.FNT ./usr/share/krontvix/FONT.FNT ./usr/share/krontvix/KRONTVIX.HLP \
         ./usr/share/krontvix/SAMPLE.DAT ./usr/share/krontvix/FONT.LICENSE \
         ./usr/share/man/man1/krontvix.1.gz \
         ./usr/share/doc/krontvix/copyright ./usr/share/doc/krontvix/changelog.Debian.gz \
         ./usr/share/applications/krontvix.desktop \
         ./usr/share/icons/hicolor/64x64/apps/krontvix.png \
         ./usr/lib/krontvix/modules/krontvix-window.so ./usr/lib/krontvix/modules/krontvix-png.so; do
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
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$out/root/usr/share/man/man1/krontvix.1.gz" 2>&1 >"$out/page")
[ -z "$warnings" ] || problem "man -l warns: $warnings"
grep -q "EXIT STATUS" "$out/page" || problem "the manual page did not render"

if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$out/root/usr/share/applications/krontvix.desktop" || problem "the desktop entry is not valid"
fi
[ "$(dpkg-deb -f "$deb" Section)" = editors ] || problem "the section is not editors"
case "$(dpkg-deb -f "$deb" Maintainer)" in
    *" <"*@*">") ;;
    *) problem "the Maintainer field is not Name <address>" ;;
esac
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q -e postinst -e postrm -e preinst -e prerm &&
    problem "the package has maintainer scripts (nothing needs them: the window module is private)"

# lintian --pedantic: these tags have a reason and are shown, not failed.
#   spelling-error-in-binary: "Owerwrite" is the DOS program's own question,
#     kept as it was; lintian also splits words the compiler merged.
#   initial-upload-closes-no-bugs: the package is not made for Debian's
#     archive, so there is no bug asking for it to close.
if command -v lintian >/dev/null 2>&1; then
    # Its temporary files go with the scratch directory.
    TMPDIR="$out" lintian --pedantic --display-info --tag-display-limit 0 "$deb" 2>&1 |
        grep -v 'running with root privileges' >"$out/lintian"
    cat "$out/lintian"
    grep -E '^[EW]: ' "$out/lintian" | grep -v -E ': (spelling-error-in-binary|initial-upload-closes-no-bugs) ' | grep . &&
        problem "lintian errors or warnings without a stated reason (above)"
    grep -q -E '^[EW]: ' "$out/lintian" || echo "lintian: no error or warning"
else
    echo "lintian not installed (Debian's lintian): its check is left out"
fi

# Installed into a scratch root with a dpkg database of its own, removed,
# then purged: nothing of it is left.
db="$out/dpkg"
mkdir -p "$db/var/lib/dpkg/info" "$db/var/lib/dpkg/updates" "$db/var/lib/dpkg/triggers"
: >"$db/var/lib/dpkg/status"
: >"$db/var/lib/dpkg/available"
# dpkg looks for ldconfig and start-stop-daemon, which an ordinary user's
# PATH does not name.
inroot() {
    PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$db" --force-not-root --force-depends --log=/dev/null "$@" \
        >>"$out/dpkg.log" 2>&1
}
if ! inroot -i "$deb"; then
    cat "$out/dpkg.log"
    problem "dpkg -i failed"
else
    [ -x "$db/usr/bin/krontvix" ] || problem "dpkg -i installed no /usr/bin/krontvix"
    inroot -r krontvix || problem "dpkg -r failed"
    [ -e "$db/usr/bin/krontvix" ] && problem "dpkg -r left /usr/bin/krontvix"
    inroot -P krontvix || problem "dpkg -P failed"
    state=$(dpkg-query --admindir="$db/var/lib/dpkg" -W -f='${db:Status-Abbrev}' krontvix 2>/dev/null)
    [ -z "$state" ] || [ "$state" = "un " ] || problem "after dpkg -r and -P the package is in state '$state'"
    left=$(cd "$db" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
    [ -z "$left" ] || problem "dpkg -r and -P left: $left"
    left=$(cd "$db" && find usr -mindepth 1 2>/dev/null)
    [ -z "$left" ] || problem "dpkg -r and -P left directories: $left"
fi
exit $fail
