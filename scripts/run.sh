#!/usr/bin/env bash
# Builds the client and runs it. By default the demo flavour against the bundled stand-in game
# service on loopback, so the whole flow works offline. Pass "release" to build and run the
# client against the real service hosts instead. Only the client is built: neither flavour has
# the tests, so the window opens as soon as the client is linked.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

flavour=${1:-demo}
case $flavour in
demo | release) ;;
*) echo "usage: scripts/run.sh [demo|release]" >&2; exit 2 ;;
esac
ensure_packages_for run

if [[ -z "${DISPLAY:-}" ]]; then
    echo "No display: run this from a desktop session (X11)." >&2
    exit 1
fi

cmake --preset "$flavour" >/dev/null
cmake --build --preset "$flavour" -j "$(nproc)" --target velmoria

if [[ "$flavour" == demo ]]; then
    python3 tests/fixtures/game_service/server.py --port 47811 &
    server=$!
    trap 'kill "$server" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
        (exec 3<>/dev/tcp/127.0.0.1/47811) 2>/dev/null && break
        sleep 0.1
    done
fi
"build/$flavour/src/velmoria"
