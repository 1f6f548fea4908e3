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
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
