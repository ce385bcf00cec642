#!/usr/bin/env bash
# A prefix whose wineserver keeps a desktop made by a display driver that the next run
# cannot use: todayhost still shows its screen (in a desktop of its own), and where no
# driver can serve it, it names the cure. Under Xvfb, in a prefix of its own, removed at
# the end.
#
#   tests/host/stale_desktop_test.sh BUILD_DIR
set -u
if [ $# -ne 1 ]; then
  echo "usage: stale_desktop_test.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${STALE_DESKTOP_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    env STALE_DESKTOP_DISPLAY=1 bash "$0" "$@"
fi

out=$build/host-stale-desktop
. "$source_dir/scripts/lib.sh"
wine_env "$out/wineprefix"
mkdir -p "$out"
remove_prefix
trap remove_prefix EXIT
"$source_dir/scripts/prepare-prefix" "$WINEPREFIX" </dev/null || { echo "FAIL: cannot prepare $WINEPREFIX" >&2; exit 1; }
wine "$build/todayhost.exe" --register "$build/host_test_item.dll" </dev/null >/dev/null 2>&1

failures=0
# expect NAME CODE TEXT COMMAND...: COMMAND exits CODE and its output holds TEXT.
expect() {
  local name=$1 code=$2 text=$3
  shift 3
  local output rc
  output=$("$@" 2>&1 </dev/null)
  rc=$?
  if [ $rc -eq "$code" ] && grep -qF -- "$text" <<<"$output"; then
    echo "ok    $name"
  else
    echo "FAIL  $name: exit $rc (wanted $code), output lacks '$text' or the code differs:"
    sed 's/^/        /' <<<"$output"
    failures=$((failures + 1))
  fi
}
restart() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; wineserver -p 60 </dev/null >/dev/null 2>&1; }
drivers='HKCU\Software\Wine\Drivers'

# The desktop made by a run without a display; then a run with one that fills the
# display (no rerun in a virtual desktop).
restart
env -u DISPLAY wine "$build/todayhost.exe" --list </dev/null >/dev/null 2>&1
expect "after a run without a display" 0 "todayhost: snapshot" \
  wine "$build/todayhost.exe" --screen 1024x768 --snapshot "$(winepath -w "$out/filled.png")"

# The desktop made with the X11 driver; then the null driver switched on, and a run
# without a display.
restart
wine "$build/todayhost.exe" --snapshot "$(winepath -w "$out/x11.png")" </dev/null >/dev/null 2>&1
wine reg add "$drivers" /v Graphics /d null /f </dev/null >/dev/null 2>&1
expect "after the null driver was switched on" 0 "todayhost: snapshot" \
  env -u DISPLAY wine "$build/todayhost.exe" --snapshot "$(winepath -w "$out/null.png")"
wine reg delete "$drivers" /v Graphics /f </dev/null >/dev/null 2>&1

# Neither a display nor the null driver: nothing helps but the cure it names.
expect "no driver at all" 1 "wineserver -k), then start again" \
  env -u DISPLAY wine "$build/todayhost.exe" --snapshot "$(winepath -w "$out/none.png")"

if [ $failures -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
