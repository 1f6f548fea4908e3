#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the window front end need.
set -euo pipefail
packages=(
  g++ cmake ninja-build ccache pkgconf clang-format clang libclang-rt-14-dev
  libbullet-dev librecast-dev libsqlite3-dev libsdl2-dev libepoxy-dev libegl-dev
  libgl1-mesa-dri libstb-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  libbenchmark-dev libglm-dev libtinygltf-dev python3 xvfb xauth fonts-dejavu-core fonts-wqy-microhei
  dpkg-dev tcl  # the sanitizer build's SQLite: Debian's source unpacked, sqlite3.c generated
)
# shellcheck source=apt.sh
. "$(dirname "$0")/apt.sh"
install_missing setup "${packages[@]}"
