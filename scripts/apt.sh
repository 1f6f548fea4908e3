# Sourced by the scripts that install Debian packages or build libraries from Debian's source
# packages (setup.sh, web.sh, sqlite-amalgamation.sh): one way to run apt as root, wait out
# another apt run's lock, install what is missing, and add the deb-src entry.

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# retry COMMAND...: another apt run (a second build, the system's own updates) may hold the lock
# for a while.
retry() {
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    "$@" && return 0
    echo "apt: retrying in 10 s: $*" >&2
    sleep 10
  done
  return 1
}
apt_retry() { retry as_root env DEBIAN_FRONTEND=noninteractive "$@"; }

# install_missing LABEL PACKAGE...: installs those of the packages that are not installed yet.
install_missing() {
  local label=$1 p
  shift
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "$label: all $# packages present"
    return 0
  fi
  echo "$label: installing ${missing[*]}"
  apt_retry apt-get update -q
  apt_retry apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Writes /etc/apt/sources.list.d/debian-src.sources when apt has no deb-src entry yet; returns 0
# when it wrote one (apt's lists then want an update), 1 when one was there.
debian_src_entry() {
  if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; then
    return 1
  fi
  local uris key
  uris=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
  key=$(awk '/^Signed-By:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
    "${uris:-http://deb.debian.org/debian}" "${key:-/usr/share/keyrings/debian-archive-keyring.gpg}" |
    as_root tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
}
