#!/bin/sh
# Builds Krontvix in build-run/ (a tree of its own, so that a hand build in
# build/ starts afresh) and runs it on a scratch copy of the sample levels,
# so nothing in the source tree is changed by a save.  Arguments go to
# krontvix.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
krontvix_install $krontvix_packages_build
build="$root/build-run"
log="$build/build.log"
mkdir -p "$build"
: >"$log"
echo "Building krontvix in $build (output in $log) ..."
krontvix_step "configuring" "$log" quiet \
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRONTVIX_TESTS=OFF
krontvix_step "building" "$log" quiet cmake --build "$build" -j"$(nproc)" --target krontvix
scratch="${KRONTVIX_SCRATCH:-${TMPDIR:-/tmp}/krontvix-$(id -u)}"
mkdir -p -m 700 "$scratch"
# A directory of that name made by someone else in a shared /tmp is not used.
if [ ! -O "$scratch" ]; then
    echo "$scratch belongs to another user; set KRONTVIX_SCRATCH to a directory of your own" >&2
    exit 1
fi
if [ -f "$root/data/SAMPLE.DAT" ] && [ ! -f "$scratch/LEVELS.DAT" ]; then
    cp "$root/data/SAMPLE.DAT" "$scratch/LEVELS.DAT"
fi
echo "Starting krontvix in $scratch ..."
cd "$scratch"
exec "$build/krontvix" "$@"
