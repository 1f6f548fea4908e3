#!/usr/bin/env bash
# The browser front end: builds gazehub with Emscripten into build-web/ (index.html, .js, .wasm,
# assets), or serves that folder.
#   scripts/web.sh                                   build (installs what it needs)
#   scripts/web.sh serve [--host H] [--port P] [--https]   serve build-web/ (default 127.0.0.1:8080)
# The libraries come from Debian's source packages (Emscripten's ports download from the internet),
# built static once into a cache outside the tree: GAZEHUB_WEB_CACHE, default ~/.cache/gazehub-web.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-web"

if [ "${1:-}" = serve ]; then
  shift
  exec python3 "$root/scripts/web_serve.py" --dir "$out" "$@"
fi

# shellcheck source=apt.sh
. "$root/scripts/apt.sh"

# Host packages: the compiler, the browser for tests, the tools that unpack and generate library
# sources, and the header-only libraries used as they are.
packages=(emscripten chromium dpkg-dev tcl ccache cmake ninja-build python3 python3-fonttools openssl
  libglm-dev nlohmann-json3-dev libstb-dev libtinygltf-dev fonts-dejavu-core fonts-wqy-microhei)
install_missing web "${packages[@]}"

# Debian's emcc finds its JavaScript modules only through Debian's node path.
export NODE_PATH=/usr/share/nodejs
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

jobs=${GAZEHUB_WEB_JOBS:-$(nproc)}
[ "$jobs" -le 8 ] || jobs=8
cache="${GAZEHUB_WEB_CACHE:-$HOME/.cache/gazehub-web}"
# The prefix is keyed by the compiler, this recipe's version and the library versions, so a new
# emcc or a changed recipe builds fresh beside the old one.
recipe=3
emver=$(emcc --version 2>/dev/null | head -1 | sed 's/[^0-9.]//g')
src="$cache/src"
prefix="$cache/libs-emcc$emver-r$recipe"
libs=(recastnavigation bullet libsdl2)

if [ ! -f "$prefix/.done" ]; then
  start=$(date +%s)
  mkdir -p "$src"
  if debian_src_entry || [ -z "$(apt-cache showsrc libsdl2 2>/dev/null)" ]; then
    apt_retry apt-get update -q
  fi
  (
    cd "$src"
    for p in "${libs[@]}"; do
      ls "$p"_*.dsc >/dev/null 2>&1 || ls "$p"[0-9]_*.dsc >/dev/null 2>&1 ||
        apt-get source --download-only "$p" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true
    done
    for dsc in *.dsc; do
      d=$(sed -n 's/^Source: *//p' "$dsc")-$(sed -n 's/^Version: *//p' "$dsc" | sed 's/^[0-9]*://; s/-[^-]*$//')
      [ -d "$d" ] || dpkg-source -x "$dsc" "$d" >/dev/null
    done
  )
  dir_of() { find "$src" -maxdepth 1 -type d -name "$1-*" | sort | tail -1; }
  sdl=$(dir_of libsdl2) bullet=$(dir_of bullet) recast=$(dir_of recastnavigation)
  # SQLite's amalgamation, generated on the host (tclsh) by the fuzz build's script, in this
  # cache; compiled by emcc below.
  sqlite=$(GAZEHUB_SRC_CACHE="$src" "$root/scripts/sqlite-amalgamation.sh")
  for d in "$sdl" "$bullet" "$recast" "$sqlite"; do [ -n "$d" ] || { echo "web: a library source is missing in $src" >&2; exit 1; }; done

  # All the libraries from one generated CMake project: one configure, one parallel build.
  # SDL2 is compiled from its sources with its own Emscripten configuration header, without its
  # build system's several hundred configure checks.
  lb="$cache/build-r$recipe"
  rm -rf "$lb" "$prefix"
  mkdir -p "$lb/proj" "$prefix/include" "$prefix/lib"
  cat >"$lb/proj/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(gazehub_web_libs C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
file(GLOB SDL_SRC
  $sdl/src/*.c $sdl/src/atomic/*.c $sdl/src/audio/*.c $sdl/src/audio/disk/*.c
  $sdl/src/audio/dummy/*.c $sdl/src/audio/emscripten/*.c $sdl/src/cpuinfo/*.c
  $sdl/src/dynapi/*.c $sdl/src/events/*.c $sdl/src/file/*.c $sdl/src/filesystem/emscripten/*.c
  $sdl/src/haptic/*.c $sdl/src/haptic/dummy/*.c $sdl/src/joystick/*.c
  $sdl/src/joystick/emscripten/*.c $sdl/src/libm/*.c $sdl/src/loadso/dlopen/*.c
  $sdl/src/locale/*.c $sdl/src/locale/emscripten/*.c $sdl/src/misc/*.c
  $sdl/src/misc/emscripten/*.c $sdl/src/power/*.c $sdl/src/power/emscripten/*.c
  $sdl/src/render/*.c $sdl/src/render/opengles2/*.c $sdl/src/render/software/*.c
  $sdl/src/sensor/*.c $sdl/src/sensor/dummy/*.c $sdl/src/stdlib/*.c $sdl/src/thread/*.c
  $sdl/src/thread/generic/*.c $sdl/src/timer/*.c $sdl/src/timer/unix/*.c $sdl/src/video/*.c
  $sdl/src/video/emscripten/*.c $sdl/src/video/yuv2rgb/*.c)
add_library(SDL2 STATIC \${SDL_SRC})
target_include_directories(SDL2 PRIVATE $sdl/include)
target_compile_options(SDL2 PRIVATE -w)

file(GLOB_RECURSE BULLET_SRC $bullet/src/LinearMath/*.cpp $bullet/src/BulletCollision/*.cpp
  $bullet/src/BulletDynamics/*.cpp)
list(FILTER BULLET_SRC EXCLUDE REGEX "All\\\\.cpp\$")
add_library(bullet STATIC \${BULLET_SRC})
target_include_directories(bullet PRIVATE $bullet/src)
target_compile_options(bullet PRIVATE -w)

file(GLOB RECAST_SRC $recast/Recast/Source/*.cpp $recast/Detour/Source/*.cpp
  $recast/DetourCrowd/Source/*.cpp)
add_library(recast STATIC \${RECAST_SRC})
target_include_directories(recast PRIVATE $recast/Recast/Include $recast/Detour/Include
  $recast/DetourCrowd/Include)
target_compile_options(recast PRIVATE -w)

add_library(sqlite3 STATIC $sqlite/sqlite3.c)
target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION=1
  SQLITE_DEFAULT_MEMSTATUS=0)
target_compile_options(sqlite3 PRIVATE -w)

# tinygltf's code, with the stb_image it bundles, from the host's (architecture-free) header.
file(WRITE \${CMAKE_BINARY_DIR}/tiny_gltf.cc "#define TINYGLTF_IMPLEMENTATION\n#define STB_IMAGE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <tiny_gltf.h>\n")
add_library(tinygltf STATIC \${CMAKE_BINARY_DIR}/tiny_gltf.cc)
target_include_directories(tinygltf PRIVATE $prefix/include $prefix/include/stb)
target_compile_options(tinygltf PRIVATE -w)
EOF
  # Header-only libraries and headers shipped with the host's packages.
  cp -r /usr/include/glm /usr/include/nlohmann /usr/include/stb /usr/include/tiny_gltf.h "$prefix/include/"
  mkdir -p "$prefix/include/recastnavigation" "$prefix/include/bullet"
  cp "$recast"/Recast/Include/*.h "$recast"/Detour/Include/*.h "$recast"/DetourCrowd/Include/*.h \
    "$prefix/include/recastnavigation/"
  (cd "$bullet/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  cp -r "$sdl/include" "$prefix/include/SDL2"
  cp "$sqlite/sqlite3.h" "$prefix/include/"

  emcmake cmake -S "$lb/proj" -B "$lb" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
  cmake --build "$lb" -j"$jobs"
  cp "$lb"/*.a "$prefix/lib/"
  touch "$prefix/.done"
  echo "web: libraries built into $prefix in $(($(date +%s) - start)) s"
fi

# The fonts, cut down to the characters the shipped texts and scenes use (the CJK face is 5 MB
# whole), keyed by those characters. Debian's python3 has fontTools; the one on PATH may not.
chars=$(python3 - "$root/assets" <<'PY'
import os, sys
seen = set(chr(c) for c in range(0x20, 0x250)) | set(chr(c) for c in range(0x400, 0x500))
seen |= set(chr(c) for c in range(0x2000, 0x2070)) | set(chr(c) for c in range(0x2190, 0x2200))
for d, _, files in os.walk(sys.argv[1]):
    for f in files:
        if f.endswith(('.txt', '.json')):
            seen |= set(open(os.path.join(d, f), encoding='utf-8', errors='ignore').read())
print(''.join(sorted(c for c in seen if c.isprintable())))
PY
)
fonts="$cache/fonts-$(printf '%s' "$chars" | sha1sum | cut -c1-12)"
if [ ! -f "$fonts/.done" ]; then
  mkdir -p "$fonts"
  printf '%s' "$chars" >"$fonts/chars.txt"
  find_font() { local f; f=$(dpkg -L "$1" | grep "/$2\$"); echo "${f%%$'\n'*}"; }
  /usr/bin/python3 -m fontTools.subset "$(find_font fonts-dejavu-core DejaVuSans.ttf)" --text-file="$fonts/chars.txt" \
    --output-file="$fonts/DejaVuSans.ttf"
  /usr/bin/python3 -m fontTools.subset "$(find_font fonts-wqy-microhei wqy-microhei.ttc)" --font-number=0 \
    --text-file="$fonts/chars.txt" --output-file="$fonts/wqy-microhei.ttc"
  rm "$fonts/chars.txt"
  touch "$fonts/.done"
fi

# The program.
start=$(date +%s)
mkdir -p "$out"
emcmake cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DGAZEHUB_WEB_PREFIX="$prefix" -DGAZEHUB_WEB_FONTS="$fonts" -DGAZEHUB_WEB_OUT="$out" \
  -DGAZEHUB_TESTS=OFF -DGAZEHUB_WERROR=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$out/cmake" -j"$jobs" --target gazehub
# Compressed copies beside the files, which `serve` sends to browsers that take gzip.
for f in index.html index.js index.wasm index.data; do gzip -9 -k -f -n "$out/$f"; done
echo "web: built $out/index.html in $(($(date +%s) - start)) s; serve it with scripts/web.sh serve"
