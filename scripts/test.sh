#!/bin/sh
# Builds and runs every test twice, in a normal build and in one with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the browser tests
# and a short run of every fuzz target.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
krontvix_install $krontvix_packages_build $krontvix_packages_test $krontvix_packages_fuzz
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
# The web version in headless Chromium, against the normal build.
echo "== browser tests"
"$root/scripts/test-browser.sh" "$root/build-tests-normal" || status=1
# A short run of every fuzz target (libFuzzer needs clang).
echo "== fuzz build"
dir="$root/build-tests-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKRONTVIX_FUZZ=ON -DKRONTVIX_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$jobs"
echo "== fuzz short runs"
(cd "$dir/fuzz" && ctest --output-on-failure -j"$jobs" --timeout 300) || status=1
exit $status
