#!/bin/sh
# Builds the web version of Krontvix into build-web/site (a static folder:
# HTML, JavaScript, WebAssembly) and serves it on http://127.0.0.1:PORT/
# (8000 unless given).  With --build-only it stops after the build.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
krontvix_install $krontvix_packages_web
# Debian's emscripten finds its JavaScript modules through NODE_PATH.
NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
export NODE_PATH
build="$root/build-web"
mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
    krontvix_step "web: configuring" "$build/configure.log" quiet \
        emcmake cmake -S "$root/src/platform/browser" -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel
    rm -f "$build/configure.log"
fi
echo "Building the web version in $build (output in $build/build.log) ..."
krontvix_step "web: building" "$build/build.log" quiet cmake --build "$build" -j"$(nproc)"
[ "$1" = "--build-only" ] && exit 0
port="${1:-8000}"
echo "Krontvix is served on http://127.0.0.1:$port/ (Ctrl+C stops it)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/site"
