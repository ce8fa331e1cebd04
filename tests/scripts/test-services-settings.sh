#!/usr/bin/env bash
# The test services started on a screen-reader user's desktop: the tests switch accessibility on
# and off inside them, the switch answers there as set, and the caller's settings database is the
# same byte for byte afterwards, its switch still on. A run that changed the caller's database
# fails.
# test-services-settings.sh <with-test-services.sh>
set -euo pipefail
services=$1

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for program in dbus-run-session dbus-send gsettings cmp; do
  command -v "$program" >/dev/null || { echo "SKIPPED: $program is not installed"; exit 77; }
done
gsettings list-keys org.gnome.desktop.interface 2>/dev/null | grep -qx toolkit-accessibility ||
  { echo "SKIPPED: the desktop settings schema (org.gnome.desktop.interface) is not installed"; exit 77; }

caller=$(mktemp -d)
trap 'rm -rf "$caller"' EXIT
export XDG_CONFIG_HOME="$caller/config"
export XDG_RUNTIME_DIR="$caller/runtime"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
database="$XDG_CONFIG_HOME/dconf/user"

# The caller's own desktop: accessibility on.
dbus-run-session -- gsettings set org.gnome.desktop.interface toolkit-accessibility true
[[ -s "$database" ]] || fail "gsettings wrote no settings database at $database"
cp "$database" "$caller/before"

# Inside the services, as RealDesktop::setAccessibility and Tavo itself set it.
inside='
set -euo pipefail
for value in false true false; do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:$value >/dev/null
  answer=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled)
  [[ $answer == *"boolean $value"* ]] || { echo "the switch set to $value answers: $answer" >&2; exit 1; }
done
'
dbus-run-session -- "$services" bash -c "$inside" || fail "the run inside the test services failed"
cmp "$database" "$caller/before" || fail "the test services changed the caller's settings database"
value=$(dbus-run-session -- gsettings get org.gnome.desktop.interface toolkit-accessibility)
[[ $value == true ]] || fail "the caller's accessibility switch is $value after the run"

# A run that changes the caller's database anyway is told and fails.
if dbus-run-session -- "$services" bash -c 'printf x >>"$1"' _ "$database" 2>"$caller/told"; then
  fail "a run that changed the caller's settings database passed"
fi
grep -q "settings database" "$caller/told" || fail "the failed run did not say why: $(cat "$caller/told")"
echo "PASSED"
