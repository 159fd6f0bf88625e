#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

build="$root/build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DVELKORA_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
exec "$build/src/app/velkora-editor" "$@"
