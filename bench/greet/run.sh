#!/usr/bin/env bash
# greet round trips from the built-in start page through the real web view and the page
# channel: sequential calls (rate, p50 and p99 latency as the page measures them) and calls in
# parallel (rate). Uses the page-command test host and helpers.
#   CALLS=2000 bench/greet/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
calls=${CALLS:-2000}
cmake --preset demo -B build/bench-greet -DVELMORIA_TESTS=ON >/dev/null
cmake --build build/bench-greet --target page_host xwatch >/dev/null
export XWATCH=$root/build/bench-greet/tests/integration/xwatch
export PAGE_HOST=$root/build/bench-greet/tests/integration/commands/page_host
source tests/integration/harness.sh
source tests/integration/commands/commands_helpers.sh
IT_NO_SERVICE=1
it_setup
cmd_start_sites
cmd_start_host "$APP/index.html"
host_value "const times = [];
    for (let i = 0; i < $calls; i++) {
        const start = performance.now();
        await velmoriaHost.invoke('greet', {name: 'player ' + i});
        times.push(performance.now() - start);
    }
    const total = times.reduce((a, b) => a + b, 0);
    times.sort((a, b) => a - b);
    const started = performance.now();
    await Promise.all(Array.from({length: $calls}, (_, i) => velmoriaHost.invoke('greet', {name: 'p' + i})));
    const parallel = performance.now() - started;
    return 'greet, ' + $calls + ' sequential calls: ' + Math.round($calls * 1000 / total) +
        ' per second, p50 ' + times[Math.floor(times.length * 0.5)].toFixed(2) + ' ms, p99 ' +
        times[Math.floor(times.length * 0.99)].toFixed(2) + ' ms; in parallel: ' +
        Math.round($calls * 1000 / parallel) + ' per second';" 600
