#!/usr/bin/env bash
# Installs the Debian packages the editor and its tests need; does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qtdeclarative5-dev libqt5quickwidgets5 qttools5-dev-tools
  qml-module-qtquick2 qml-module-qtquick-window2
  librtmidi-dev libasound2-dev libjack-jackd2-dev jackd2
  clang libclang-rt-dev libbenchmark-dev
  fonts-liberation fonts-open-sans fonts-noto-core
  xvfb xauth
  qemu-system-x86 linux-image-amd64 busybox-static cpio
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
