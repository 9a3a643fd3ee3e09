#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_packages $RUN_PACKAGES
cmake -S . -B build -DSTAVRIN_TESTS=OFF
cmake --build build -j"$(nproc)" --target stavrin
exec build/app/stavrin "$@"
