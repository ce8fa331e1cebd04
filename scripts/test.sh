#!/usr/bin/env bash
# Builds Tavo (installing what is missing) and runs the whole test suite, with the
# services the tests use: an X server, a session bus with the accessibility bus, and a
# private PulseAudio daemon with a virtual microphone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh"
"$root/scripts/check-layers.sh"
"$root/scripts/check-format.sh"
exec dbus-run-session -- "$root/scripts/with-test-services.sh" \
  ctest --test-dir "$root/build" --output-on-failure --parallel "${TAVO_TEST_JOBS:-$(nproc)}" --timeout 600 "$@"
