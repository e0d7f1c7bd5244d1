#!/bin/sh
# The browser tests: builds the web version (scripts/web.sh) and drives it in
# the system's headless Chromium with playwright-core from the lockfile, and
# in the system's firefox-esr with puppeteer-core over WebDriver BiDi
# (tests/browser/firefox), against the native reference program of a normal
# build (BUILD_DIR, by default build-tests-normal, which scripts/test.sh
# makes).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
krontvix_install $krontvix_packages_build $krontvix_packages_web $krontvix_packages_web_test
build="${1:-$root/build-tests-normal}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    mkdir -p "$build"
    krontvix_step "configuring $build" "$build/configure.log" quiet cmake -S "$root" -B "$build"
    rm -f "$build/configure.log"
fi
krontvix_step "building the reference" "$build/reference.log" quiet \
    cmake --build "$build" -j"$(nproc)" --target krontvix_web_reference
rm -f "$build/reference.log"
"$root/scripts/web.sh" --build-only
cd "$root/tests/browser"
# The test driver only; it never downloads a browser of its own.  npm's
# warnings (an engine it does not support, say) are shown.
krontvix_log_dir
krontvix_step "npm ci" "$krontvix_logs/npm.log" show env PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 \
    npm ci --no-audit --no-fund --loglevel=warn
rm -f "$krontvix_logs/npm.log"
echo "== browser tests with Node.js $(node --version)"
KRONTVIX_WEB_REFERENCE="$build/tests/browser/krontvix_web_reference" \
    node --test --test-concurrency=1 --test-reporter=spec page.test.mjs app.test.mjs unsaved.test.mjs
# Firefox: its own driver and lockfile beside Chromium's.
cd "$root/tests/browser/firefox"
krontvix_step "npm ci (Firefox)" "$krontvix_logs/npm.log" show env PUPPETEER_SKIP_DOWNLOAD=1 \
    npm ci --no-audit --no-fund --loglevel=warn
rm -f "$krontvix_logs/npm.log"
KRONTVIX_WEB_REFERENCE="$build/tests/browser/krontvix_web_reference" \
    node --test --test-concurrency=1 --test-reporter=spec .
