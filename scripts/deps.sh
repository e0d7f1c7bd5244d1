# What the scripts share: the Debian packages each command needs, installing
# them in one round, and running a long step with its output in a log and a
# line of progress at least every 5 seconds.  Sourced by the scripts.

krontvix_packages_build="cmake make g++ pkg-config libncurses-dev libsdl2-dev libpng-dev"
krontvix_packages_test="libgtest-dev libvterm-dev libbenchmark-dev xvfb xauth xdotool imagemagick x11-xkb-utils xkb-data tmux python3"
krontvix_packages_fuzz="clang-14 libclang-rt-14-dev"
krontvix_packages_package="dpkg-dev file man-db lintian"
krontvix_packages_web="emscripten nodejs python3"
# The browser tests: Debian's Chromium and Firefox, and npm for their drivers.
krontvix_packages_web_test="chromium firefox-esr npm"

# The command the user ran, named in the messages; a script run by another
# one keeps the first one's name.
: "${KRONTVIX_COMMAND:=$0}"
export KRONTVIX_COMMAND
krontvix_logs=""

# Installs those of the packages that are missing, all in one round: as
# root directly, with sudo otherwise; without either it prints the one line
# to run as root and stops.
krontvix_install() {
    _k_missing=""
    for _k_p in "$@"; do
        # npm comes with Node.js from some sources, as Debian's own package otherwise.
        if [ "$_k_p" = npm ] && command -v npm >/dev/null 2>&1; then
            continue
        fi
        case " $_k_missing " in *" $_k_p "*) continue ;; esac
        dpkg-query -W -f='${Status}' "$_k_p" 2>/dev/null | grep -q "install ok installed" || _k_missing="$_k_missing $_k_p"
    done
    [ -z "$_k_missing" ] && return 0
    _k_line="apt-get update && apt-get install -y --no-install-recommends$_k_missing"
    if [ "$(id -u)" -eq 0 ]; then
        _k_sudo=""
    elif command -v sudo >/dev/null 2>&1 && sudo -v; then
        _k_sudo="sudo"
    else
        echo "$KRONTVIX_COMMAND needs these Debian packages, which are not installed:" >&2
        echo " $_k_missing" >&2
        echo "Install them as root (for example with sudo), then run $KRONTVIX_COMMAND again:" >&2
        echo "  $_k_line" >&2
        exit 1
    fi
    krontvix_log_dir
    _k_apt="$krontvix_logs/apt.log"
    : >"$_k_apt"
    echo "Installing Debian packages for $KRONTVIX_COMMAND:$_k_missing"
    echo "  ($_k_line; output in $_k_apt)"
    krontvix_step "apt-get update" "$_k_apt" quiet $_k_sudo apt-get update || exit 1
    krontvix_step "apt-get install" "$_k_apt" quiet $_k_sudo env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends $_k_missing || exit 1
    rm -f "$_k_apt"
}

# The directory of the scripts' own logs: build/ of the source tree, or a
# temporary directory (removed at the end) where the tree cannot be written.
krontvix_log_dir() {
    [ -n "$krontvix_logs" ] && return 0
    krontvix_logs="$root/build"
    if ! mkdir -p "$krontvix_logs" 2>/dev/null || [ ! -w "$krontvix_logs" ]; then
        krontvix_logs=$(mktemp -d "${TMPDIR:-/tmp}/krontvix-logs-XXXXXX") || exit 1
        krontvix_remove_at_exit "$krontvix_logs"
    fi
}

# Removes the path (a temporary directory) when the script ends.
krontvix_removed_at_exit=""
krontvix_remove_at_exit() {
    krontvix_removed_at_exit="$krontvix_removed_at_exit \"$1\""
    trap 'eval "rm -rf $krontvix_removed_at_exit"' EXIT
}

# krontvix_step STAGE LOG show|quiet COMMAND...
# Runs the command with its output appended to LOG.  With "show" its lines
# are printed as they come; either way a line "STAGE: N s" is printed after
# every 5 seconds without other output.  On failure the end of the log is
# shown and the log named.  The command runs in the foreground, so Ctrl+C
# reaches it as usual.
krontvix_step() {
    _k_stage=$1
    _k_log=$2
    _k_show=$3
    shift 3
    touch "$_k_log"
    : >"$_k_log.running"
    _k_lines=$(wc -l <"$_k_log")
    krontvix_ticker "$_k_stage" "$_k_log" "$_k_show" "$_k_log.running" $$ "$_k_lines" &
    _k_ticker=$!
    _k_status=0
    "$@" >>"$_k_log" 2>&1 || _k_status=$?
    rm -f "$_k_log.running"
    wait "$_k_ticker" || true
    if [ "$_k_status" -ne 0 ]; then
        [ "$_k_show" = show ] || tail -n 30 "$_k_log" >&2
        echo "$_k_stage failed (exit $_k_status); the whole output is in $_k_log" >&2
    fi
    return "$_k_status"
}

# The progress side of krontvix_step: prints the log's lines after the
# first $6 and the seconds, until the file $4 is gone (or the script, $5,
# has ended: interrupted), then what is left of the log.
krontvix_ticker() {
    start=$(date +%s)
    quiet_since=$start
    shown=$6
    while :; do
        [ -e "$4" ] && kill -0 "$5" 2>/dev/null && running=1 || running=0
        if [ "$3" = show ]; then
            lines=$(wc -l <"$2")
            if [ "$lines" -gt "$shown" ]; then
                sed -n "$((shown + 1)),${lines}p" "$2"
                shown=$lines
                quiet_since=$(date +%s)
            fi
        fi
        [ "$running" -eq 1 ] || break
        now=$(date +%s)
        if [ $((now - quiet_since)) -ge 5 ]; then
            echo "   $1: $((now - start)) s"
            quiet_since=$now
        fi
        sleep 1
    done
    # The last line of the log, when it has no newline.
    [ "$3" = show ] && [ -s "$2" ] && [ "$(tail -c 1 "$2" | wc -l)" -eq 0 ] && { tail -n 1 "$2"; echo; }
    return 0
}
