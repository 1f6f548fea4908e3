# Sourced by the scripts that build libraries from Debian's source packages (scripts/web.sh,
# scripts/sqlite-amalgamation.sh): one deb-src entry, mirroring the binary one.
# Needs: a function or command `as_root` that runs its arguments as root.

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
