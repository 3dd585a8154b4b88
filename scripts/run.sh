#!/usr/bin/env bash
# Installs what is missing, builds cvnview (release) and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVINA_BUILD_DIR:-$here/build-release}"

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCORVINA_BUILD_TESTS=OFF -DCORVINA_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)" --target cvnview
exec "$build/cvnview/cvnview" "$@"
