#!/usr/bin/env bash
# Installs what the program and its tests need, builds from clean and runs every test once:
# the plain layers' tests under AddressSanitizer and UBSan, short fuzzing bursts, then the full
# build with the window tests and the tests judged by outside programs. Each build folder goes
# once its tests pass, so the disk holds one build at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_packages $TEST_PACKAGES
jobs="$(nproc)"
rm -rf build-test build-asan build-fuzz

# Line tables are enough for stack traces and keep the test binaries small: full debug
# information in some hundred and eighty test programs would take gigabytes. The sanitizer
# build links its layers as shared libraries, so its hundred test programs do not each hold a
# copy of the spreadsheet library.
cmake -S . -B build-asan -DSTAVRIN_WITH_QT=OFF -DSTAVRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSTAVRIN_TEST_SET=plain -DBUILD_SHARED_LIBS=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
rm -rf build-asan

if ls tests/fuzz/*Fuzz.cpp >/dev/null 2>&1; then
cmake -S . -B build-fuzz -DSTAVRIN_FUZZ=ON -DSTAVRIN_SANITIZE=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"
rm -rf build-fuzz
fi

cmake -S . -B build-test -DSTAVRIN_TEST_SET=rest -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

