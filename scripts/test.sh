#!/bin/sh
# Builds and runs every test twice, in a normal build and in one with
# AddressSanitizer and UndefinedBehaviorSanitizer, builds and tests an
# optimised (Release) build, then the browser tests and a short run of every
# fuzz target.  Warnings are errors in all of them.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
krontvix_install $krontvix_packages_build $krontvix_packages_test $krontvix_packages_fuzz $krontvix_packages_package
jobs=$(nproc)
status=0

# Names each skipped test of the last CTest run in $1 with its reason.
report_skips() {
    awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
         want && NF { print "   skipped " test ": " $0; want = 0 }
         /: Skipped$/ { want = 1 }' "$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}

for config in normal sanitize release; do
    dir="$root/build-tests-$config"
    type=RelWithDebInfo
    flag=OFF
    [ "$config" = sanitize ] && flag=ON
    [ "$config" = release ] && type=Release
    echo "== $config build ($type)"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=$type -DKRONTVIX_SANITIZE=$flag -DKRONTVIX_WERROR=ON >/dev/null
    cmake --build "$dir" -j"$jobs"
    echo "== $config tests"
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300) || status=1
    report_skips "$dir"
done
# The web version in headless Chromium, against the normal build.
echo "== browser tests"
"$root/scripts/test-browser.sh" "$root/build-tests-normal" || status=1
# A short run of every fuzz target (libFuzzer needs clang).
echo "== fuzz build"
dir="$root/build-tests-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKRONTVIX_FUZZ=ON -DKRONTVIX_TESTS=OFF -DKRONTVIX_WERROR=ON >/dev/null
cmake --build "$dir" -j"$jobs"
echo "== fuzz short runs"
(cd "$dir/fuzz" && ctest --output-on-failure -j"$jobs" --timeout 300) || status=1
exit $status
