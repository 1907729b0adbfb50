#!/usr/bin/env bash
# Installs what Sonvale needs to build, run and test on Debian 12 (only what
# is missing; apt's lists are refreshed only when something must be installed).
# Further Debian packages to have may be named as arguments.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev libgl-dev
  portaudio19-dev libsndfile1-dev libfftw3-dev libsamplerate0-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # a private sound server and a display for the tests
  pulseaudio pulseaudio-utils libasound2-plugins xvfb xauth
  # real TNC clients for the KISS and AGWPE ports (kissutil comes with direwolf),
  # and a real digipeater on the KISS port (its service stays disabled)
  direwolf xastir aprx
  # PTT over CAT: libhamlib to link, and rigctld (the dummy rig) to key in the tests
  libhamlib-dev libhamlib-utils
  # fuzzing (clang's libFuzzer) and the gateway load and soak scripts
  clang libclang-rt-14-dev python3
  # the format check of the test command
  clang-format
  # checks the installed menu entry
  desktop-file-utils
  # a window manager, and the X tools that drive the program and take
  # pictures of the screen in the desktop tests and scripts/screenshot.sh
  openbox wmctrl xdotool x11-utils xclip imagemagick
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}" >&2
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
