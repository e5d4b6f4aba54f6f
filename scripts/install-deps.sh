#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and
# run. Quick when everything is there already: apt is only asked when a
# package is missing.
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libfftw3-dev libsoxr-dev
    nlohmann-json3-dev libeigen3-dev
    clang libclang-rt-14-dev   # tools/fuzz: libFuzzer and the sanitizer runtimes
    # app: JUCE (Debian ships it without its bundled codecs), FFmpeg for MP3
    # and WMA (the command line makes test files), Xvfb for the window tests
    juce-modules-source libasound2-dev libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxrender-dev
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg
    xvfb xauth ccache
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
