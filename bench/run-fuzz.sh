#!/usr/bin/env bash
# Fuzzes the recipe-link decoder with libFuzzer under AddressSanitizer and UBSan. The target is
# built by clang in its own folder (build-fuzz), apart from the gcc builds.
# FUZZ_RUNS sets the number of inputs (default one million).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
FUZZ_BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
RUNS=${FUZZ_RUNS:-1000000}

if [ ! -f "$FUZZ_BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRUDIRU_BUILD_TESTS=OFF -DRUDIRU_BUILD_BENCH=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$FUZZ_BUILD" -j 4 --target fuzz_recipe_link

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$ROOT"/bench/services/fuzz/corpus/* "$corpus"/
"$FUZZ_BUILD/bench/services/fuzz/fuzz_recipe_link" -runs="$RUNS" -max_len=9000 -dict="$ROOT/bench/services/fuzz/recipe.dict" \
  -print_final_stats=1 "$corpus"
