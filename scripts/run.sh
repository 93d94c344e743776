#!/usr/bin/env bash
# Installs what is missing, builds and starts Vantorel.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
exec ./build/bin/vantorel "$@"
