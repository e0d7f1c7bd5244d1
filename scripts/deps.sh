# Installs the Debian packages the build and the tests need, when missing.
# Sourced by run.sh and test.sh.

krontvix_packages_build="cmake make g++ pkg-config libncurses-dev libsdl2-dev libpng-dev"
krontvix_packages_test="libgtest-dev libvterm-dev libbenchmark-dev xvfb xauth xdotool imagemagick x11-xkb-utils xkb-data tmux python3"
krontvix_packages_fuzz="clang-14 libclang-rt-14-dev"
krontvix_packages_package="dpkg-dev file man-db"
krontvix_packages_web="emscripten nodejs python3"
krontvix_packages_web_test="chromium firefox-esr"

krontvix_install() {
    missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        sudo=""
    elif command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "Missing Debian packages:$missing" >&2
        echo "Run this as root, then run $(basename "$0") again:" >&2
        echo "  apt-get install -y --no-install-recommends$missing" >&2
        exit 1
    fi
    log=$(mktemp "${TMPDIR:-/tmp}/krontvix-apt-XXXXXX") || return 1
    echo "Installing:$missing (output in $log) ..."
    krontvix_logged "$log" $sudo apt-get update || return 1
    krontvix_logged "$log" $sudo env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends $missing || return 1
}

# Runs a command with its output in a log file; on failure shows the end of
# the log and names it.
krontvix_logged() {
    log=$1
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "Failed; the whole output is in $log" >&2
        return 1
    fi
}
