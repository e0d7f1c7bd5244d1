#!/bin/sh
# Builds and runs every test twice, in a normal build and in one with
# AddressSanitizer and UndefinedBehaviorSanitizer, builds and tests an
# optimised (Release) build, then the browser tests and a short run of every
# fuzz target.  Warnings are errors in all of them.  Run as root, it also
# builds and runs the tests once more as an ordinary user of its own, so
# that what needs root is seen to skip there and not to fail.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
krontvix_install $krontvix_packages_build $krontvix_packages_test $krontvix_packages_fuzz \
    $krontvix_packages_package $krontvix_packages_web $krontvix_packages_web_test
jobs=$(nproc)
status=0
# Debian's own Python, where a python3 of the user's PATH comes from
# elsewhere (a directory that another user may not reach).
python=""
[ -x /usr/bin/python3 ] && python="-DPython3_EXECUTABLE=/usr/bin/python3"

# Names each skipped test of the CTest log $1 with its reason.
report_skips() {
    awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
         want && NF { print "   skipped " test ": " $0; want = 0 }
         /: Skipped$/ { want = 1 }' "$1" 2>/dev/null || true
}

# Configures, builds and tests the tree $1 ($2: its name, then CMake's
# options), with the steps' logs in $logs (by default the tree); the
# command prefix $as runs each step (empty, or as the user).
build_and_test() {
    dir=$1
    name=$2
    shift 2
    log_dir=${logs:-$dir}
    echo "== $name build"
    krontvix_step "$name: configuring" "$log_dir/configure.log" quiet $as cmake -S "$src" -B "$dir" "$@" ||
        return 1
    krontvix_step "$name: building" "$log_dir/build.log" show $as cmake --build "$dir" -j"$jobs" || return 1
    echo "== $name tests"
    rm -f "$log_dir/configure.log" "$log_dir/build.log"
    if krontvix_step "$name: testing" "$log_dir/test.log" show \
        $as ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300; then
        rm -f "$log_dir/test.log"
    else
        cp "$dir/Testing/Temporary/LastTest.log" "$log_dir/LastTest.log" 2>/dev/null || true
        status=1
    fi
    report_skips "$dir/Testing/Temporary/LastTest.log"
}

as=""
logs=""
src=$root
for config in normal sanitize release; do
    type=RelWithDebInfo
    flag=OFF
    [ "$config" = sanitize ] && flag=ON
    [ "$config" = release ] && type=Release
    mkdir -p "$root/build-tests-$config"
    build_and_test "$root/build-tests-$config" "$config ($type)" \
        -DCMAKE_BUILD_TYPE=$type -DKRONTVIX_SANITIZE=$flag -DKRONTVIX_WERROR=ON $python || status=1
done

# As root: the normal build and its tests once more as a user with an id of
# its own (no entry in /etc/passwd, no groups), in build-tests-user.  Where
# other users cannot read the source tree (a clone under /root), a copy of
# it in a temporary directory is used.
if [ "$(id -u)" -eq 0 ]; then
    uid=42000
    while getent passwd $uid >/dev/null || getent group $uid >/dev/null; do
        uid=$((uid + 1))
    done
    user="$root/build-tests-user"
    as="setpriv --reuid=$uid --regid=$uid --clear-groups env -i HOME=$user/home PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8"
    mkdir -p "$user/home"
    chown -R $uid:$uid "$user"
    copy=""
    if ! $as test -r "$root/CMakeLists.txt" -a -w "$user"; then
        copy=$(mktemp -d "${TMPDIR:-/tmp}/krontvix-user-XXXXXX")
        krontvix_remove_at_exit "$copy"
        chmod 755 "$copy"
        tar -C "$root" --exclude='./build*' --exclude=./.git --exclude=./tests/browser/node_modules -cf - . |
            tar -C "$copy" -xf - --no-same-owner
        mkdir -p "$copy/build-tests-user/home"
        chown -R $uid:$uid "$copy/build-tests-user"
        logs="$user"
        user="$copy/build-tests-user"
        as="setpriv --reuid=$uid --regid=$uid --clear-groups env -i HOME=$user/home PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8"
        echo "== (other users cannot read $root: the user's build is made from a copy in $copy)"
    fi
    src=${copy:-$root}
    build_and_test "$user" "as user $uid (normal)" -DKRONTVIX_WERROR=ON || status=1
    as=""
    logs=""
    src=$root
fi

# The web version in headless Chromium, against the normal build.
echo "== browser tests"
"$root/scripts/test-browser.sh" "$root/build-tests-normal" || status=1

# A short run of every fuzz target (libFuzzer needs clang).
dir="$root/build-tests-fuzz"
mkdir -p "$dir"
echo "== fuzz build"
krontvix_step "fuzz: configuring" "$dir/configure.log" quiet env CC=clang-14 CXX=clang++-14 \
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRONTVIX_FUZZ=ON -DKRONTVIX_TESTS=OFF \
    -DKRONTVIX_WERROR=ON || exit 1
krontvix_step "fuzz: building" "$dir/build.log" show cmake --build "$dir" -j"$jobs" || exit 1
echo "== fuzz short runs"
rm -f "$dir/configure.log" "$dir/build.log"
if krontvix_step "fuzz: running" "$dir/test.log" show \
    ctest --test-dir "$dir/fuzz" --output-on-failure -j"$jobs" --timeout 300; then
    rm -f "$dir/test.log"
else
    status=1
fi
exit $status
