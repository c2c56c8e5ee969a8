#!/usr/bin/env bash
# Page command round trips from the maker's stand-in page through the real web view, the page
# channel, the command authority and the command table: a cheap read (window:is_fullscreen) and
# the pixels of a 256 x 256 image (image:pixels, 256 KiB of RGBA as Base64 each way back).
# Sequential calls (rate, p50 and p99 as the page measures them) and calls in parallel (rate).
# Uses the page-command test host and helpers.
#   CALLS=2000 IMAGE_CALLS=300 bench/page_commands/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
calls=${CALLS:-2000}
image_calls=${IMAGE_CALLS:-300}
build=${BENCH_BUILD:-build/bench-commands}
cmake --preset demo -B "$build" -DVELMORIA_TESTS=ON >/dev/null
cmake --build "$build" --target page_host xwatch >/dev/null
export XWATCH=$root/$build/tests/integration/xwatch
export PAGE_HOST=$root/$build/tests/integration/commands/page_host
source tests/integration/harness.sh
source tests/integration/commands/commands_helpers.sh
IT_NO_SERVICE=1
it_setup
cmd_start_sites
cmd_start_host "$MAKER/calls.html"

# measure LABEL CALLS ARGS-EXPRESSION CHECK-EXPRESSION: one line of figures for CALLS calls of
# the command in `command`, each answer checked by CHECK (on `reply`)
measure() {
    host_value "const command = '$2';
        const args = $4;
        const check = (reply) => { if (!($5)) throw new Error('unexpected answer'); };
        const times = [];
        for (let i = 0; i < $3; i++) {
            const start = performance.now();
            check(await velmoriaHost.invoke(command, args));
            times.push(performance.now() - start);
        }
        const total = times.reduce((a, b) => a + b, 0);
        times.sort((a, b) => a - b);
        const started = performance.now();
        const replies = await Promise.all(Array.from({length: $3}, () => velmoriaHost.invoke(command, args)));
        const parallel = performance.now() - started;
        replies.forEach(check);
        return '$1, ' + $3 + ' sequential calls: ' + Math.round($3 * 1000 / total) +
            ' per second, p50 ' + times[Math.floor(times.length * 0.5)].toFixed(2) + ' ms, p99 ' +
            times[Math.floor(times.length * 0.99)].toFixed(2) + ' ms; in parallel: ' +
            Math.round($3 * 1000 / parallel) + ' per second';" 900
}

measure "window:is_fullscreen" window:is_fullscreen "$calls" "{}" "reply === false"
# A 256 x 256 image of the calling document, its pixels a pattern that is checked on every answer.
rid=$(host_value "const rgba = new Uint8Array(256 * 256 * 4);
    for (let i = 0; i < rgba.length; i++) rgba[i] = (i * 7) & 255;
    let binary = '';
    for (let i = 0; i < rgba.length; i += 0x8000) binary += String.fromCharCode(...rgba.subarray(i, i + 0x8000));
    window.expectedPixels = btoa(binary);
    return await velmoriaHost.invoke('image:from_pixels',
        {width: 256, height: 256, rgba: window.expectedPixels, frame: velmoriaHost.frame});")
measure "image:pixels of 256 x 256" image:pixels "$image_calls" "{rid: $rid}" \
    "reply === window.expectedPixels"
it_finish
