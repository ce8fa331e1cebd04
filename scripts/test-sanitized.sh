#!/usr/bin/env bash
# Builds Tavo with sanitizers in folders of their own and runs the tests under them:
#   address   AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite (build-asan/)
#   thread    ThreadSanitizer, the tests of the code that runs work on threads and takes callbacks
#             from PulseAudio, X11 and the accessibility library (build-tsan/)
# test-sanitized.sh [address|thread]... (both when none is named); extra ctest arguments after --.
# Reports the sanitizers trace to the vendored libraries, not to Tavo, are suppressed by name in
# tests/sanitizers/*.supp, each with its reason.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"

kinds=()
ctest_args=()
while (($#)); do
  case "$1" in
    address | thread) kinds+=("$1") ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "test-sanitized.sh: unknown kind '$1' (address or thread)" >&2; exit 2 ;;
  esac
  shift
done
((${#kinds[@]})) || kinds=(address thread)

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs=${TAVO_BUILD_JOBS:-$(nproc)}
status=0
for kind in "${kinds[@]}"; do
  case "$kind" in
    address)
      build="$root/build-asan"
      sanitize="address,undefined"
      tests=""
      export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$root/tests/sanitizers/asan.supp"
      export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/leaks.supp:print_suppressions=0"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/undefined.supp"
      ;;
    thread)
      build="$root/build-tsan"
      sanitize="thread"
      tests="^(dictation|desktop|platform|meetings|speech)_"
      # Tests start programs with QProcess, which forks the multi-threaded test and at once runs
      # another program in the child; the sanitizer would end the child before that.
      export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/tests/sanitizers/thread.supp"
      ;;
  esac
  if [[ ! -f "$build/build.ninja" ]]; then
    # GCC warns of bounds it cannot prove in instrumented code (Qt's own headers among them), so
    # warnings are not errors here; the normal build holds that line.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_SANITIZE="$sanitize" \
      -DTAVO_WERROR=OFF -DTAVO_BUILD_BENCHMARKS=OFF >/dev/null
  fi
  if [[ -n "$tests" ]]; then
    # Only the programs the chosen tests run (and tavo itself, which some of them start).
    targets=$(ctest --test-dir "$build" -N -R "$tests" | sed -n 's/^ *Test *#[0-9]*: //p')
    # shellcheck disable=SC2086
    cmake --build "$build" --parallel "$jobs" --target tavo $targets
  else
    cmake --build "$build" --parallel "$jobs"
  fi
  echo "== $kind: running ${tests:-every test}"
  dbus-run-session -- "$root/scripts/with-test-services.sh" \
    ctest --test-dir "$build" --output-on-failure --parallel "${TAVO_TEST_JOBS:-$(nproc)}" --timeout 1800 \
    ${tests:+-R "$tests"} "${ctest_args[@]+"${ctest_args[@]}"}" || status=1
done
exit $status
