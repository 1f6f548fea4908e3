#!/usr/bin/env bash
# Sets up, builds and plays: a window where a display exists, else a headless demo run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target gazehub
exec ./build/gazehub "$@"
