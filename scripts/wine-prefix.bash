# Sourced by every script that runs the Windows build under Wine: the one place that says which
# prefix a run uses, with which environment, and when a run is started again.
#
# Retry policy. Now and then Wine ends a program outside the program's work: before it has run
# (nothing printed, in a few milliseconds), or after its work, at its exit (its tests passed, or it
# listed them, yet the status is a failure, or it never ends). Such a run is started again, for
# wine_tries runs in all; a run whose own work failed stands as it is. A test program is started
# again by scripts/wine-run-test, which can tell these cases apart. velmtool.exe itself is never
# started twice by a script, since a second start could update a drive twice: a Linux test that
# drives it is run again whole instead (ctest --repeat until-pass:$wine_tries), on a drive the test
# makes anew each time.
wine_tries=3

# Points Wine at the prefix in the folder $1, with Wine's own messages off and without the .NET
# and browser runtimes a fresh prefix would otherwise ask to install. wine64 is Wine's 64-bit
# loader, beside Wine's other programs in /usr/lib/wine.
use_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export PATH="/usr/lib/wine:$PATH"
  wine64=/usr/lib/wine/wine64
}

# A fresh prefix in $WINEPREFIX; the caller's name ($1) heads the line when it cannot be made.
# Returns once wineboot's server has ended: a server started without the display a later program
# needs makes that program's windows fail.
make_wine_prefix() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  if ! wineboot --init >/dev/null 2>&1; then
    echo "$1: wineboot could not make the prefix $WINEPREFIX" >&2
    exit 1
  fi
  wineserver -w
}

# The prefix in $WINEPREFIX as it is, or a fresh one when there is none yet.
keep_wine_prefix() {
  [[ -f $WINEPREFIX/system.reg ]] || make_wine_prefix "$1"
}

# One wine server kept alive until the script exits, which starts each program in a fraction of a
# second instead of one; Wine's own services are started once, before any test program rather than
# beside the first ones.
serve_wine_prefix() {
  # A server still running (one that changed the prefix) ends first.
  wineserver -w
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  "$wine64" cmd /c exit >/dev/null 2>&1
}
