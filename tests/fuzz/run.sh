#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (ASan + UBSan) and runs each for the given
# number of seconds (default 20). Findings are written to build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
out=build/fuzz
mkdir -p "$out/corpus" "$out/findings"
clang++ -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Iplatform/include \
    tests/fuzz/query_fuzz.cpp platform/core/query.cpp \
    -o "$out/query_fuzz"
cp tests/fuzz/seeds/* "$out/corpus/"
"$out/query_fuzz" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$out/findings/" \
    "$out/corpus" 2>&1 | tail -n 3

# Page messages through the command router and the authority.
clang++ -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Iplatform/include \
    tests/fuzz/page_message_fuzz.cpp platform/core/page_message.cpp \
    platform/core/command_authority.cpp platform/core/command_router.cpp \
    -o "$out/page_message_fuzz"
mkdir -p "$out/message_corpus"
cp tests/fuzz/message_seeds/* "$out/message_corpus/"
"$out/page_message_fuzz" -max_total_time="$seconds" -max_len=8192 -artifact_prefix="$out/findings/" \
    "$out/message_corpus" 2>&1 | tail -n 3
