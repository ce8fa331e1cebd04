#!/usr/bin/env bash
# Builds Tavo with sanitizers in folders of their own and runs the tests under them:
#   address   AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite (build-asan/); first it
#             checks that a speech engine context loaded and never freed is still reported as a
#             leak (tests/sanitizers/PlantedLeak.cpp)
#   thread    ThreadSanitizer, the tests of the code that runs work on threads and takes callbacks
#             from PulseAudio, X11 and the accessibility library (build-tsan/); first it checks
#             that the sanitizer still reports races planted between a queue's task and the main
#             thread (tests/sanitizers/PlantedRace.cpp), so no suppression hides our own
# test-sanitized.sh [address|thread]... (both when none is named); extra ctest arguments after --.
# TAVO_SANITIZED_TESTS=regex runs other tests than the kind's own (. for the whole suite).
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

# Runs a planted fault (program, then what to plant) and fails the run unless the sanitizer's
# report holds the pattern: says what was reported, or (the words that follow) why it matters
# that it was not.
expect_planted_report() {
  local program=$1 planted=$2 pattern=$3 reported=$4 missed="${*:5}" report
  report=$("$build/tests/sanitizers/$program" "$planted" 2>&1 || true)
  if grep -q "$pattern" <<<"$report"; then
    echo "== $kind: $reported"
  else
    echo "test-sanitized.sh: $missed" >&2
    status=1
  fi
}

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
      extra_targets=""
      export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$root/tests/sanitizers/asan.supp"
      export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/leaks.supp:print_suppressions=0"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/undefined.supp"
      ;;
    thread)
      build="$root/build-tsan"
      sanitize="thread"
      tests="^(dictation|desktop|platform|meetings|speech)_"
      extra_targets="tavo_planted_race"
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
  if [[ -n "${TAVO_SANITIZED_TESTS:-}" ]]; then
    tests=$TAVO_SANITIZED_TESTS
    cmake --build "$build" --parallel "$jobs"
  elif [[ -n "$tests" ]]; then
    # Only the programs the chosen tests run (and tavo itself, which some of them start).
    targets=$(ctest --test-dir "$build" -N -R "$tests" | sed -n 's/^ *Test *#[0-9]*: //p')
    # shellcheck disable=SC2086
    cmake --build "$build" --parallel "$jobs" --target tavo $extra_targets $targets
  else
    cmake --build "$build" --parallel "$jobs"
  fi
  if [[ "$kind" == address ]]; then
    for engine in whisper parakeet; do
      expect_planted_report tavo_planted_leak "$engine" "LeakSanitizer: detected memory leaks" \
        "the $engine context planted and never freed is reported" \
        "LeakSanitizer did not report the $engine context planted and never freed;" \
        "a suppression in tests/sanitizers/leaks.supp hides our own leaks."
    done
  fi
  if [[ "$kind" == thread ]]; then
    for race in timer posted; do
      expect_planted_report tavo_planted_race "$race" "WARNING: ThreadSanitizer: data race" \
        "the race planted between a queue's task and the main thread ($race) is reported" \
        "ThreadSanitizer did not report the race planted between a queue's task and" \
        "the main thread ($race); a suppression in tests/sanitizers/thread.supp hides our own races."
    done
    if ! report=$("$build/tests/sanitizers/tavo_planted_race" ordered 2>&1); then
      echo "test-sanitized.sh: a result handed to the main thread in order was reported (postToMain no longer" \
        "tells ThreadSanitizer of its order):" >&2
      echo "$report" >&2
      status=1
    fi
  fi
  echo "== $kind: running ${tests:-every test}"
  dbus-run-session -- "$root/scripts/with-test-services.sh" \
    ctest --test-dir "$build" --output-on-failure --parallel "${TAVO_TEST_JOBS:-$(nproc)}" --timeout 1800 \
    ${tests:+-R "$tests"} "${ctest_args[@]+"${ctest_args[@]}"}" || status=1
done
exit $status
