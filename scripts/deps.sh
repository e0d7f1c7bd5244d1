# Installs the Debian packages the build and the tests need, when missing.
# Sourced by run.sh and test.sh.

krontvix_packages_build="cmake make g++ pkg-config libncurses-dev libsdl2-dev libpng-dev"
krontvix_packages_test="libgtest-dev libvterm-dev libbenchmark-dev xvfb xauth xdotool imagemagick tmux python3"
krontvix_packages_fuzz="clang-14 libclang-rt-14-dev"
krontvix_packages_web="emscripten nodejs python3"
krontvix_packages_web_test="chromium"

krontvix_install() {
    missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null || return 1
}
