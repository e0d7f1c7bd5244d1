#!/bin/sh
# Tries the README's commands on a fresh Debian 12 machine: makes a minimal
# Debian 12 root with debootstrap and, with Debian's own packages only, runs
# in it
#   as an ordinary user without sudo: ./scripts/test.sh, which must stop and
#     print the one install line; that line run as root; then
#     ./scripts/run.sh --version and ./scripts/test.sh, which must pass
#     without asking for anything more;
#   as root, in a root of its own: ./scripts/run.sh --version, then
#     ./scripts/test.sh (which also runs the tests as an ordinary user);
# and prints what passed.  It takes many minutes and some GB of disk, needs
# root and the network to Debian's mirror (and npm's registry), and is not
# part of the test command.
#
#   scripts/fresh-debian.sh [--only user|root] [DIR]
#
# DIR (default build-fresh-debian/ in the source tree) keeps the debootstrap
# root for the next run, the two machines and every step's log.  To use
# fewer cores, run it under taskset (the scripts build with nproc jobs).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
only=""
if [ "${1:-}" = --only ]; then
    only=$2
    shift 2
fi
work=${1:-$root/build-fresh-debian}
mirror=${KRONTVIX_MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 makes a Debian root with debootstrap and chroot: run it as root (for example with sudo)" >&2
    exit 2
fi
. "$root/scripts/deps.sh"
krontvix_install debootstrap
mkdir -p "$work"
krontvix_logs=$work
results="$work/results.txt"
: >"$results"

base="$work/base"
if [ ! -x "$base/bin/sh" ]; then
    rm -rf "$base.new"
    echo "== debootstrap of Debian 12 (minbase) into $base"
    krontvix_step "debootstrap" "$work/debootstrap.log" quiet \
        debootstrap --variant=minbase bookworm "$base.new" "$mirror"
    mv "$base.new" "$base"
fi

# Runs a command in the machine $1 as root, in a fresh environment, with
# /dev, /proc and /sys mounted in a mount namespace of its own (so that
# they go with it).
in_machine() {
    machine=$1
    shift
    unshare --mount --propagation private sh -c '
        machine=$1
        shift
        mount --rbind /dev "$machine/dev" && mount -t proc proc "$machine/proc" &&
            mount --rbind /sys "$machine/sys" &&
            exec chroot "$machine" env -i HOME=/root LANG=C.UTF-8 \
                PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' sh "$machine" "$@"
}

# A new machine $1 from the debootstrap root, with the security and update
# suites that an installed Debian 12 has.  A network that inspects TLS
# names its certificate authority in NODE_EXTRA_CA_CERTS: that file goes
# along for npm (the machine's own certificates are Debian's).
new_machine() {
    machine=$1
    rm -rf "$machine"
    cp -a "$base" "$machine"
    cat >"$machine/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
    cp /etc/resolv.conf "$machine/etc/resolv.conf"
    if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
        install -m 644 "$NODE_EXTRA_CA_CERTS" "$machine/etc/krontvix-network-ca.crt"
        extra_ca="NODE_EXTRA_CA_CERTS=/etc/krontvix-network-ca.crt"
    fi
}

# This source tree in the machine $1 at $2: the files a clone of it holds
# (what git tracks and what it does not ignore).
copy_tree() {
    mkdir -p "$1$2"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
        tar -C "$root" --no-recursion --null -T - -cf - | tar -C "$1$2" -xf -
}

# step NAME LOG COMMAND...: runs a step, notes PASS or FAIL with its log.
step() {
    name=$1
    log=$2
    shift 2
    : >"$log"
    echo "== $name"
    if krontvix_step "$name" "$log" quiet "$@"; then
        echo "PASS  $name" | tee -a "$results"
        return 0
    fi
    echo "FAIL  $name (log: $log)" | tee -a "$results"
    return 1
}

extra_ca=""
as_user() {
    in_machine "$work/user" runuser -l tester -c "cd ~/krontvix && $extra_ca $1"
}

if [ "$only" != root ]; then
    machine="$work/user"
    new_machine "$machine"
    in_machine "$machine" useradd -m -s /bin/bash tester
    copy_tree "$machine" /home/tester/krontvix
    in_machine "$machine" chown -R tester:tester /home/tester/krontvix
    log="$work/user-first-test.log"
    echo "== as a user: ./scripts/test.sh on the fresh machine prints what to install"
    as_user ./scripts/test.sh >"$log" 2>&1 || true
    line=$(grep '^  apt-get update && apt-get install -y' "$log" || true)
    if [ "$(printf '%s\n' "$line" | grep -c .)" -eq 1 ] && grep -q 'as root (for example with sudo)' "$log" &&
        grep -q 'run ./scripts/test.sh again' "$log"; then
        echo "PASS  as a user: ./scripts/test.sh printed one install line" | tee -a "$results"
        step "as root: the printed line" "$work/user-install.log" in_machine "$machine" sh -c "$line" || true
        step "as a user: ./scripts/run.sh --version" "$work/user-run.log" as_user "./scripts/run.sh --version" ||
            true
        step "as a user: ./scripts/test.sh" "$work/user-test.log" as_user ./scripts/test.sh || true
        if grep -q 'needs these Debian packages' "$work/user-run.log" "$work/user-test.log"; then
            echo "FAIL  as a user: a second round of installing was asked for" | tee -a "$results"
        fi
    else
        echo "FAIL  as a user: ./scripts/test.sh did not print one install line (log: $log)" | tee -a "$results"
    fi
fi

if [ "$only" != user ]; then
    machine="$work/root"
    new_machine "$machine"
    copy_tree "$machine" /root/krontvix
    step "as root: ./scripts/run.sh --version" "$work/root-run.log" \
        in_machine "$machine" sh -c "cd /root/krontvix && $extra_ca ./scripts/run.sh --version" || true
    step "as root: ./scripts/test.sh" "$work/root-test.log" \
        in_machine "$machine" sh -c "cd /root/krontvix && $extra_ca ./scripts/test.sh" || true
fi

echo "== results (also in $results)"
cat "$results"
! grep -q '^FAIL' "$results"
