#!/bin/sh
# Builds Krontvix and runs it on a scratch copy of the sample levels, so
# nothing in the source tree is changed by a save.  Arguments go to krontvix.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
krontvix_install $krontvix_packages_build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRONTVIX_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target krontvix >/dev/null
scratch="${KRONTVIX_SCRATCH:-${TMPDIR:-/tmp}/krontvix-$(id -u)}"
mkdir -p "$scratch"
if [ -f "$root/data/SAMPLE.DAT" ] && [ ! -f "$scratch/LEVELS.DAT" ]; then
    cp "$root/data/SAMPLE.DAT" "$scratch/LEVELS.DAT"
fi
cd "$scratch"
exec "$root/build/krontvix" "$@"
