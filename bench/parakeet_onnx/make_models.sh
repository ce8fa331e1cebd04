#!/usr/bin/env bash
# Makes the random-weight ONNX graphs of Parakeet TDT 0.6B that bench_parakeet_onnx runs:
# installs the generator's Python packages when missing (Debian's python3-onnx and
# python3-numpy; only this benchmark needs them, never the build or the tests), then writes
# about 3.2 GB into DIR (default ~/.cache/tavo-bench/parakeet-onnx), outside the repository.
# Takes about half a minute and up to 3.5 GB of memory.
#   make_models.sh [DIR] [make_models.py options, e.g. --precisions int8]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$HOME/.cache/tavo-bench/parakeet-onnx}
shift || true
"$here/../../scripts/deps.sh" --bench-only
mkdir -p "$out"
# Debian's interpreter: the packages above are installed for it, not for another python3 on PATH.
/usr/bin/python3 "$here/make_models.py" --out "$out" "$@"
