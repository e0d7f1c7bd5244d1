#!/bin/sh
# Builds and runs every test twice: a normal build, and one with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
krontvix_install $krontvix_packages_build $krontvix_packages_test
jobs=$(nproc)
status=0
for config in normal sanitize; do
    dir="$root/build-tests-$config"
    flag=OFF
    [ "$config" = sanitize ] && flag=ON
    echo "== $config build"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRONTVIX_SANITIZE=$flag >/dev/null
    cmake --build "$dir" -j"$jobs"
    echo "== $config tests"
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300) || status=1
done
exit $status
