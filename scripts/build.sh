#!/usr/bin/env bash
# Installs what is missing, configures and builds Tavo into build/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
build="$root/build"
# Configuring again is cheap and picks up new folders.
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
else
  cmake "$build" "$@" >/dev/null
fi
jobs=${TAVO_BUILD_JOBS:-$(nproc)}
cmake --build "$build" --parallel "$jobs"
