#!/usr/bin/env bash
# Installs what building and testing Tavo needs on a Debian 12 machine.
# Idempotent: a machine that already has everything skips apt and npm.
#   deps.sh               what the build and the tests need
#   TAVO_BENCH_DEPS=1     also the optional packages of benchmarks that generate models
#   deps.sh --bench-only  only those optional packages
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache lld pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6sql6-sqlite
  libx11-dev libxtst-dev libxi-dev
  libatspi2.0-dev at-spi2-core dbus
  libglib2.0-bin gsettings-desktop-schemas dconf-service dconf-gsettings-backend
  libpulse-dev pulseaudio pulseaudio-utils
  openssl libssl-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libzip-dev libical-dev libcanberra-dev libcanberra-pulse sound-theme-freedesktop
  nlohmann-json3-dev libgtest-dev libgmock-dev
  qt6-svg-dev
  xvfb xauth x11-utils fonts-inter fonts-jetbrains-mono espeak-ng sox ffmpeg unrtf poppler-utils
  gdb openbox trayer mousepad gnome-text-editor zenity xterm xfce4-terminal xclip
  nodejs npm
)

# Optional: only bench/parakeet_onnx's model generator needs them (its make_models.sh asks for
# them); the build, the tests and CI never do.
bench_packages=(python3-onnx python3-numpy)
bench_only=false
if [[ "${1:-}" == --bench-only ]]; then
  bench_only=true
  packages=("${bench_packages[@]}")
elif [[ "${TAVO_BENCH_DEPS:-0}" == 1 ]]; then
  packages+=("${bench_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# Node and npm may come from elsewhere than Debian: only ask apt when absent.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do
    [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p")
  done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

$bench_only && exit 0

# whisper.cpp sources come pinned inside an npm package.
tp="$root/third_party"
stamp="$tp/node_modules/.tavo-lock-stamp"
if [[ ! -f "$stamp" ]] || ! cmp -s "$tp/package-lock.json" "$stamp"; then
  (cd "$tp" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$tp/package-lock.json" "$stamp"
fi
