#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the client need.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache mold pkg-config git
  clang-16 libclang-rt-16-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the sample's text and the updater window's embedded fonts
  fonts-dejavu-core
  # the reference HTTP clients of the HTTP benchmark
  libcurl4-openssl-dev curl
  # the reference HTML parser of the parser benchmark
  libxml2-dev
  # the include check and the script API list generator
  python3
  xvfb xauth x11-utils libxtst-dev xdotool
  # a window manager for the window-state tests
  openbox
  # engine dependencies
  libluajit2-5.1-dev
  libphysfs-dev
  libboost1.81-dev
  libspdlog-dev libfmt-dev
  libssl-dev ca-certificates
  zlib1g-dev liblzma-dev libarchive-dev
  # the running CRC-32 of downloads
  libdeflate-dev
  libinih-dev
  nlohmann-json3-dev libutfcpp-dev libqrcodegencpp-dev
  libcpp-httplib-dev
  libstb-dev libpng-dev libfreetype-dev
  libx11-dev libxext-dev libxrandr-dev libxi-dev libxcursor-dev libxfixes-dev
  libgl-dev libglx-dev libgl1-mesa-dri libglew-dev
  libopenal-dev libvorbis-dev libogg-dev
  libprotobuf-dev protobuf-compiler
  # the secret store's key in the desktop's Secret Service
  libsecret-1-dev
  # a session bus with a keyring for the secret store's tests
  dbus gnome-keyring libsecret-tools
  # opening web addresses and folders on the desktop
  xdg-utils
  # closing the sample's window in CI
  wmctrl
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
