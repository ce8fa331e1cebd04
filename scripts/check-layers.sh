#!/usr/bin/env bash
# Fails when a source file includes a folder above its own in the layer order, so the
# dependency graph keeps pointing one way, or when a library other than the composition root
# (app), diagnostics and the implementations themselves includes a Linux implementation
# (platform/<implementation>/...) instead of its interface, or when a file outside the
# implementations includes the headers of a desktop service's system library (X11, PulseAudio,
# FFmpeg, libcanberra, AT-SPI, GLib, D-Bus): only implementations know them (docs/ARCHITECTURE.md
# explains all three). The libraries each CMake target links are held to the same rule: only an
# implementation's target may link a desktop service's system library.
#   check-layers.sh [SOURCE-FOLDER]   (default: the repository's src/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "${1:-$root/src}"

# What each library may include besides itself. The pure meeting library (files directly
# in meetings/) stays below the interface kit; its capture, documents and pages sit above.
declare -A allowed=(
  [core]=""
  [platform]="core"
  [ui]="core"
  [speech]="core platform"
  [processing]="core platform"
  [desktop]="core platform processing"
  [meetings]="core"
  [meetings/capture]="core platform meetings"
  [meetings/documents]="core meetings"
  [meetings/pages]="core platform speech processing ui meetings meetings/capture meetings/documents"
  [dictation]="core platform speech processing desktop ui meetings meetings/capture meetings/documents"
  [workbench]="core platform speech processing ui"
  [windows]="core platform speech processing ui"
  [voice]="core platform speech processing ui"
  [diagnostics]="core platform speech processing desktop ui meetings meetings/capture meetings/documents meetings/pages dictation workbench windows voice"
  [app]="core platform speech processing desktop ui meetings meetings/capture meetings/documents meetings/pages dictation workbench windows voice diagnostics"
)

# The library a file or an included path belongs to.
library_of() {
  case "$1" in
    meetings/capture/* | meetings/documents/* | meetings/pages/*) echo "${1%/*}" ;;
    *) echo "${1%%/*}" ;;
  esac
}

# The libraries that may see the Linux implementations behind the platform interfaces.
may_include_implementations() {
  case "$1" in
    app/* | diagnostics/* | platform/*/*) return 0 ;;
    *) return 1 ;;
  esac
}

# The headers of the system libraries behind the platform interfaces, written <...> or "...".
desktop_library_header='^(X11|xcb|pulse|libavcodec|libavformat|libavutil|libswresample|atspi|atspi-2\.0|gio|glib|gobject|dbus|QtDBus)/|^(canberra|glib|gio|glib-object|xcb)\.h$|^QDBus'

# The same libraries as a CMake target links them: Qt's D-Bus module, the X11 targets, and the
# pkg-config modules of the services.
desktop_library_link='Qt6?::DBus|X11::|(^|[[:space:](])(atspi-2|libpulse|libpulse-simple|libcanberra|libavformat|libavcodec|libavutil|libswresample|gio-2\.0|glib-2\.0|gobject-2\.0|dbus-1|xcb)([[:space:])]|$)'

# The X keysym numbers are constants of the X protocol, not a library: the interfaces' key map
# (shared by the shortcut recorder and the key monitor) names keys by them.
may_include_system_header() {
  case "$1:$2" in
    platform/*/*:*) return 0 ;;
    platform/NativeKeyMap.cpp:X11/keysymdef.h) return 0 ;;
    *) return 1 ;;
  esac
}

status=0
while IFS= read -r file; do
  while IFS= read -r header; do
    if [[ "$header" =~ $desktop_library_header ]] && ! may_include_system_header "$file" "$header"; then
      echo "src/$file includes <$header>: only platform's implementations may include a desktop service's system library" >&2
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+[<"]([^>"]+)[>"].*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort)

# A target outside the implementations that links such a library could call it without
# including its headers by name (through another header, or a module of Qt).
while IFS= read -r lists; do
  folder=$(dirname "$lists")
  case "$folder/" in
    platform/*/*) continue ;;
  esac
  # Comments dropped; a call may span lines.
  while IFS= read -r linked; do
    echo "src/$lists links $linked: only platform's implementations may link a desktop service's system library" >&2
    status=1
  done < <(sed -E 's/#.*//' "$lists" | grep -oE "$desktop_library_link" | sed -E 's/^[[:space:](]+|[[:space:])]+$//g' | sort -u)
done < <(find . -name CMakeLists.txt | sed 's#^\./##' | sort)

while IFS= read -r file; do
  own=$(library_of "$file")
  [[ -v "allowed[$own]" ]] || continue
  while IFS= read -r included; do
    if [[ "$included" == platform/*/* ]] && ! may_include_implementations "$file"; then
      echo "src/$file includes \"$included\": only app, diagnostics and platform's implementations may include an implementation" >&2
      status=1
    fi
    target=$(library_of "$included")
    [[ "$target" == "$own" || ! -v "allowed[$target]" ]] && continue
    if [[ " ${allowed[$own]} " != *" $target "* ]]; then
      echo "src/$file includes \"$included\": $own may not depend on $target" >&2
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort)

if ((status == 0)); then
  echo "The includes and the linked libraries follow the layer order."
fi
exit $status
