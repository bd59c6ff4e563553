#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the run need
# (apt runs only when something is missing) and builds the Windows libraries
# into their cache. Prints the libraries' prefix as its last line.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$here/packages.sh"

need_packages \
  g++ make cmake ninja-build pkgconf git python3 \
  libgtest-dev libgmock-dev libbenchmark-dev libyuv-dev clang libclang-rt-14-dev \
  libdav1d-dev libsodium-dev libspng-dev libavcodec-dev libavformat-dev libswresample-dev libavutil-dev \
  libcurl4-openssl-dev openssl \
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
  wine64 xvfb xdotool x11-utils imagemagick jackd2 libasound2-plugins python3-jack-client \
  nsis minisign \
  ffmpeg python3-cairo python3-numpy

"$here/win-deps.sh"
