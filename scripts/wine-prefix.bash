# Sourced by the scripts that run the Windows build under Wine, after they export WINEPREFIX,
# WINEDEBUG and WINEDLLOVERRIDES.

# A fresh prefix in $WINEPREFIX; the caller's name ($1) heads the line when it cannot be made.
make_wine_prefix() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  if ! wineboot --init >/dev/null 2>&1; then
    echo "$1: wineboot could not make the prefix $WINEPREFIX" >&2
    exit 1
  fi
}

# One wine server kept alive until the script exits, which starts each program in a fraction of a
# second instead of one; Wine's own services are started once, before any test program rather than
# beside the first ones.
serve_wine_prefix() {
  # A server already running (wineboot's) ends on its own first.
  wineserver -w
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1
}
