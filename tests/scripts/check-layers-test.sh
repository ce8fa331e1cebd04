#!/usr/bin/env bash
# The layer check catches each way a library above the implementations can reach a desktop
# service's system library: a header written <...> or "...", under any of its names, or a
# library its CMake target links. Each case plants one such fault in a small clean tree.
set -euo pipefail
# The check is run as "$@", e.g. bash scripts/check-layers.sh.
check=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

clean_tree() {
  rm -rf "$scratch/src"
  mkdir -p "$scratch/src/core" "$scratch/src/ui" "$scratch/src/platform/x11" "$scratch/src/platform/dbus"
  printf '#pragma once\n#include <QString>\n' >"$scratch/src/core/Text.h"
  printf '#include "ui/Button.h"\n#include "core/Text.h"\n#include <QWidget>\n' >"$scratch/src/ui/Button.cpp"
  printf '#pragma once\n' >"$scratch/src/ui/Button.h"
  printf '#include <X11/Xlib.h>\n#include <xcb/xcb.h>\n' >"$scratch/src/platform/x11/Keys.cpp"
  printf '#include <QDBusConnection>\n' >"$scratch/src/platform/dbus/Files.cpp"
  printf 'tavo_add_library(tavo_ui PUBLIC tavo_core Qt6::Widgets PRIVATE Qt6::Svg)\n' >"$scratch/src/ui/CMakeLists.txt"
  printf 'find_package(X11 REQUIRED)\ntavo_add_library(tavo_platform_x11 PRIVATE X11::X11)\n' \
    >"$scratch/src/platform/x11/CMakeLists.txt"
  printf 'tavo_add_library(tavo_platform_dbus PRIVATE Qt6::DBus)\n' >"$scratch/src/platform/dbus/CMakeLists.txt"
  printf '# pulse ffmpeg x11 atspi: named in a comment, not linked\nforeach(impl pulse x11 dbus)\nendforeach()\n' \
    >"$scratch/src/CMakeLists.txt"
}

failures=0
clean_tree
if ! out=$("${check[@]}" "$scratch/src" 2>&1); then
  echo "FAIL: a clean tree is refused: $out"
  failures=$((failures + 1))
fi

# file | line appended to it | what the report must name
cases=(
  'ui/Button.cpp|#include <QDBusConnection>|includes <QDBusConnection>'
  'ui/Button.cpp|#include <QtDBus/QDBusMessage>|includes <QtDBus/QDBusMessage>'
  'ui/Button.cpp|#include "pulse/simple.h"|includes <pulse/simple.h>'
  'ui/Button.cpp|#include <xcb/xcb.h>|includes <xcb/xcb.h>'
  'ui/Button.cpp|#include <glib-object.h>|includes <glib-object.h>'
  'ui/Button.cpp|#include <gobject/gobject.h>|includes <gobject/gobject.h>'
  'core/Text.h|#include "X11/Xlib.h"|includes <X11/Xlib.h>'
  'ui/CMakeLists.txt|target_link_libraries(tavo_ui PRIVATE Qt6::DBus)|links Qt6::DBus'
  'ui/CMakeLists.txt|target_link_libraries(tavo_ui PRIVATE X11::Xtst)|links X11::'
  'ui/CMakeLists.txt|pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)|links libpulse'
  'CMakeLists.txt|pkg_check_modules(G REQUIRED glib-2.0 gobject-2.0)|links glib-2.0'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  clean_tree
  printf '%s\n' "$line" >>"$scratch/src/$file"
  if out=$("${check[@]}" "$scratch/src" 2>&1); then
    echo "FAIL: src/$file with '$line' passes the check"
    failures=$((failures + 1))
  elif [[ "$out" != *"src/$file $expected"* ]]; then
    echo "FAIL: src/$file with '$line' is refused, but the report does not name it: $out"
    failures=$((failures + 1))
  fi
done

total=$((${#cases[@]} + 1))
echo "$((total - failures)) passed, $failures failed"
((failures == 0))
