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
krontvix_install $krontvix_packages_web $krontvix_packages_web_test
# npm comes with Node.js from some sources and as Debian's own package otherwise.
command -v npm >/dev/null || krontvix_install npm
build="${1:-$root/build-tests-normal}"
cmake --build "$build" -j"$(nproc)" --target krontvix_web_reference >/dev/null
"$root/scripts/web.sh" --build-only
cd "$root/tests/browser"
# The test driver only; it never downloads a browser of its own.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
KRONTVIX_WEB_REFERENCE="$build/tests/browser/krontvix_web_reference" \
    node --test --test-concurrency=1 --test-reporter=spec page.test.mjs app.test.mjs unsaved.test.mjs
# Firefox: its own driver and lockfile beside Chromium's.
cd "$root/tests/browser/firefox"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
KRONTVIX_WEB_REFERENCE="$build/tests/browser/krontvix_web_reference" \
    node --test --test-concurrency=1 --test-reporter=spec .
