#!/usr/bin/env bash
# Runs a command with Xvfb, the accessibility bus and a private PulseAudio daemon
# (null output "out", virtual microphone "mic" fed through the sink "micsink").
# Everything started here is stopped when the command ends. The services keep their settings in
# a folder of their own: the caller's desktop settings (the dconf database, where the
# accessibility bus keeps its switch) are the same byte for byte afterwards, or this fails.
set -euo pipefail

scratch=$(mktemp -d)
pids=()
stop_services() {
  for pid in "${pids[@]+"${pids[@]}"}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
cleanup() {
  stop_services
  rm -rf "$scratch"
}
trap cleanup EXIT

# Tests run against nothing when a service is missing, and some would then skip or pass without
# testing: every service must answer before the command starts.
fail() {
  echo "with-test-services.sh: $*" >&2
  exit 1
}
for program in Xvfb xdpyinfo dbus-send pulseaudio pactl; do
  command -v "$program" >/dev/null || fail "$program is not installed (scripts/deps.sh installs it); the tests need it."
done
[[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]] || fail "there is no session bus; run this script inside dbus-run-session."
[[ -x /usr/libexec/at-spi-bus-launcher ]] || fail "the accessibility bus launcher is not installed (package at-spi2-core)."
# A bus that already has an accessibility bus is a desktop's own: its switch is the user's.
if dbus-send --session --dest=org.freedesktop.DBus --print-reply=literal /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true; then
  fail "the session bus already has an accessibility bus (the desktop's); run this script inside dbus-run-session."
fi

# The caller's settings database as it is now, to hold the run to leaving it alone.
caller_dconf="${XDG_CONFIG_HOME:-$HOME/.config}/dconf/user"
if [[ -e "$caller_dconf" ]]; then
  cp -p "$caller_dconf" "$scratch/caller-dconf"
fi
dconf_untouched() {
  if [[ -e "$scratch/caller-dconf" ]]; then
    cmp -s "$caller_dconf" "$scratch/caller-dconf"
  else
    [[ ! -e "$caller_dconf" ]]
  fi
}

# Settings of the services' own. The bus starts the settings service (dconf) and the other
# programs it activates with its own environment, not ours, so it is told as well: the
# accessibility bus launcher writes its switch into the desktop settings, and the editors the
# tests start write theirs.
export XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
  org.freedesktop.DBus.UpdateActivationEnvironment \
  "dict:string:string:XDG_CONFIG_HOME,$XDG_CONFIG_HOME,XDG_RUNTIME_DIR,$XDG_RUNTIME_DIR" >/dev/null ||
  fail "the session bus did not take the services' own settings folder."

# X server: Xvfb takes a free display number itself and writes it to the file, so two runs
# started at once never share one display.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [[ -s "$scratch/display" ]] && break; sleep 0.05; done
[[ -s "$scratch/display" ]] || fail "the X server (Xvfb) did not start: $(tail -n 1 "$scratch/xvfb.log")"
export DISPLAY=":$(head -n 1 "$scratch/display")"
xdpyinfo >/dev/null 2>&1 || fail "the X server (Xvfb on $DISPLAY) did not answer."

# Accessibility bus.
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
a11y_address=""
for _ in $(seq 200); do
  a11y_address=$(dbus-send --session --dest=org.a11y.Bus --print-reply=literal /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null |
    tr -d ' ') && [[ -n "$a11y_address" ]] && break
  sleep 0.05
done
[[ -n "$a11y_address" ]] || fail "the accessibility bus did not start (org.a11y.Bus gave no address)."
dbus-send --bus="$a11y_address" --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId >/dev/null 2>&1 ||
  fail "the accessibility bus at $a11y_address does not answer."

# Private sound server.
export PULSE_RUNTIME_PATH="$scratch/pulse"
mkdir -p "$PULSE_RUNTIME_PATH"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --disable-shm=yes \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
  -L "module-null-sink sink_name=out" >"$scratch/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || fail "the PulseAudio daemon did not answer ($(tail -n 1 "$scratch/pulse.log"))."
pactl load-module module-null-sink sink_name=micsink rate=16000 channels=1 >/dev/null
pactl load-module module-remap-source master=micsink.monitor source_name=mic >/dev/null
pactl set-default-sink out
pactl set-default-source mic
pactl list short sources | awk '{print $2}' | grep -qx mic || fail "the virtual microphone \"mic\" is missing from PulseAudio."
export TAVO_TEST_PULSE_PID=${pids[-1]}

export QT_FONT_DPI=96

status=0
"$@" || status=$?
# Whatever the services still had to write is written before the settings are compared.
stop_services
if ! dconf_untouched; then
  echo "with-test-services.sh: the caller's settings database $caller_dconf changed during the run." >&2
  status=1
fi
exit $status
