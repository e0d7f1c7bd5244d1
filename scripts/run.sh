#!/bin/sh
# Builds Krontvix and runs it on a scratch copy of the sample levels, so
# nothing in the source tree is changed by a save.  Arguments go to krontvix.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
krontvix_install $krontvix_packages_build
log="$root/build/build.log"
mkdir -p "$root/build"
: >"$log"
echo "Building krontvix in $root/build (output in $log) ..."
krontvix_logged "$log" cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRONTVIX_TESTS=OFF
krontvix_logged "$log" cmake --build "$root/build" -j"$(nproc)" --target krontvix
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
exec "$root/build/krontvix" "$@"
