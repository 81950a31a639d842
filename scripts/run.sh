#!/usr/bin/env bash
# Sets up, builds and starts the program from the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec ./build/lectavo "$@"
