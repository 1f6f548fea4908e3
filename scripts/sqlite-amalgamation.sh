#!/usr/bin/env bash
# Prints a folder holding sqlite3.c and sqlite3.h made from Debian's sqlite3 source, for builds
# that compile SQLite with their own flags (the fuzz targets, for coverage inside it). The result
# is cached in GAZEHUB_SRC_CACHE (default ~/.cache/gazehub-src); a Debian sqlite3 tree another
# build already unpacked there or in ~/.cache/gazehub-web/src is used as it is. Otherwise it adds
# the deb-src entry if missing, fetches the source with apt-get, and generates the amalgamation
# with its configure and the host's tclsh. Progress goes to stderr; only the folder to stdout.
set -euo pipefail
cache=${GAZEHUB_SRC_CACHE:-$HOME/.cache/gazehub-src}
out=$cache/sqlite3-amalgamation
if [ -s "$out/sqlite3.c" ] && [ -s "$out/sqlite3.h" ]; then
  echo "$out"
  exit 0
fi
mkdir -p "$cache"
exec 9>"$cache/.sqlite3.lock"
flock 9  # two builds at once make it once
if [ -s "$out/sqlite3.c" ] && [ -s "$out/sqlite3.h" ]; then
  echo "$out"
  exit 0
fi
say() { echo "sqlite-amalgamation: $*" >&2; }
# shellcheck source=apt.sh
. "$(dirname "$0")/apt.sh"

# A tree with the amalgamation made already, or at least unpacked.
tree=""
for d in "$cache"/sqlite3-3.* "$HOME"/.cache/gazehub-web/src/sqlite3-3.*; do
  [ -d "$d" ] || continue
  [ -f "$d/bld/sqlite3.c" ] && [ -f "$d/bld/sqlite3.h" ] && tree=$d && break
  [ -z "$tree" ] && [ -x "$d/configure" ] && tree=$d
done

if [ -z "$tree" ]; then
  debian_src_entry && say "added a deb-src entry"
  say "fetching Debian's sqlite3 source into $cache"
  apt_retry apt-get update -qq >&2
  (cd "$cache" && retry apt-get source --download-only sqlite3 >&2)
  dsc=$(ls "$cache"/sqlite3_*.dsc | head -1)
  rm -rf "$cache/sqlite3-unpack"
  dpkg-source -x "$dsc" "$cache/sqlite3-unpack" >&2
  version=$(basename "$dsc" .dsc | sed 's/^sqlite3_//; s/-[^-]*$//')
  rm -rf "$cache/sqlite3-$version"
  mv "$cache/sqlite3-unpack" "$cache/sqlite3-$version"
  tree=$cache/sqlite3-$version
fi

if ! [ -f "$tree/bld/sqlite3.c" ]; then
  say "generating sqlite3.c in $tree/bld"
  command -v tclsh >/dev/null || apt_retry apt-get install -y -qq tcl >&2
  mkdir -p "$tree/bld"
  (cd "$tree/bld" && ../configure --disable-tcl >/dev/null && make -j4 sqlite3.c >/dev/null) >&2
fi
mkdir -p "$out.tmp"
cp "$tree/bld/sqlite3.c" "$tree/bld/sqlite3.h" "$out.tmp/"
rm -rf "$out"
mv "$out.tmp" "$out"
echo "$out"
