#!/bin/sh
# Builds the command-parser fuzz target with clang and runs it for a bounded time.
#   tests/usi/fuzz/run-fuzz.sh [seconds]      (default 60)
# New inputs go to a scratch corpus under the build directory; the seed corpus in the source
# tree is only read. A crash leaves its input as crash-* in the build directory: turn it into a
# test case in tests/usi/positionGo_test.cpp.
set -eu
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build="$root/build/fuzz"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-4}"
mkdir -p "$build/corpus"
cd "$build"
exec ./commandParsers_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$build/corpus" "$here/corpus"
