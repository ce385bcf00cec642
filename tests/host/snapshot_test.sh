#!/usr/bin/env bash
# The pixel tests: under Xvfb with Wine's X11 driver, registers the test item, runs
# `todayhost --snapshot`, and checks the picture: its size, the date line, the item's
# rectangle in the host's text colour, the watermark in place around it
# (host_snapshot_check), and everything below the header against the golden PNG
# (png-compare); then the real plug-in's grid from stored quotes against its golden;
# then the item's height in a 240-pixel virtual desktop; then that a failure still
# reaches stderr and the exit code through the rerun in a virtual desktop. The prefix is the test's own, made fresh with scripts/prepare-prefix
# and removed at the end.
#
#   tests/host/snapshot_test.sh BUILD_DIR
#
# HOST_SNAPSHOT_UPDATE_GOLDEN=1 copies the new snapshot over the golden instead.
set -u
if [ $# -ne 1 ]; then
  echo "usage: snapshot_test.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
golden=$source_dir/tests/host/golden/test_item_screen.png

# Everything Wine does happens inside one X server: Wine's processes hold on to it.
if [ -z "${HOST_SNAPSHOT_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    env HOST_SNAPSHOT_DISPLAY=1 bash "$0" "$@"
fi

started=$(date +%s%N)
out=$build/host-snapshot
. "$source_dir/scripts/lib.sh"
wine_env "$out/wineprefix"
mkdir -p "$out"
rm -f "$out/snapshot.png"

# A fresh prefix, removed at the end: X11 driver (Wine's default) with the settings for
# Xvfb and a desktop's fonts. Then a persistent wineserver with Wine's background
# processes started and away from our output, so that nothing of Wine's holds ctest's pipe.
remove_prefix
trap remove_prefix EXIT
"$source_dir/scripts/prepare-prefix" "$WINEPREFIX" </dev/null || { echo "FAIL: cannot prepare $WINEPREFIX" >&2; exit 1; }
warm_wineserver

fail() { echo "FAIL: $*" >&2; exit 1; }

# A clean slate of item entries and test item reports.
wine reg delete 'HKLM\Software\Microsoft\Today\Items' /f </dev/null >/dev/null 2>&1
wine reg delete 'HKCU\Software\Microsoft\Today\Items' /f </dev/null >/dev/null 2>&1
wine reg delete 'HKCU\Software\TodayHostTestItem' /f </dev/null >/dev/null 2>&1

wine "$build/todayhost.exe" --register "$build/host_test_item.dll" </dev/null || fail "--register"
wine "$build/todayhost.exe" --snapshot "$out/snapshot.png" </dev/null
rc=$?
[ $rc -eq 0 ] || fail "todayhost --snapshot exited $rc"
[ -f "$out/snapshot.png" ] || fail "no snapshot written"

status=0
# Rerun in a 240 x 320 virtual desktop, the item sees that as the screen.
width=$(wine reg query 'HKCU\Software\TodayHostTestItem\Host Test Item' /v SeenScreenWidth </dev/null 2>/dev/null |
  tr -d '\r' | awk '$1 == "SeenScreenWidth" { print $3 }')
if [ "$width" != 0xf0 ]; then
  echo "FAIL: the item saw a screen width of '${width:-nothing}', not 240 (0xf0)" >&2
  status=1
fi
wine "$build/host_snapshot_check.exe" "$out/snapshot.png" </dev/null || status=1
if [ "${HOST_SNAPSHOT_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$out/snapshot.png" "$golden" && echo "golden updated: $golden"
else
  # Between the header and the soft-key bar: the header holds today's date, and the
  # soft key's label is drawn in the GUI font, which differs with the fonts installed.
  wine "$build/png-compare.exe" "$out/snapshot.png" "$golden" --region 0,24,240,278 </dev/null ||
    status=1
fi
# The real plug-in's grid, from a stored configuration and stored quotes (no tap, so no
# network): the sample configuration of scripts/run, at its 240-pixel screen.
wine reg delete 'HKLM\Software\Microsoft\Today\Items' /f </dev/null >/dev/null 2>&1
wine reg delete 'HKCU\Software\Microsoft\Today\Items' /f </dev/null >/dev/null 2>&1
wine reg delete 'HKCU\Software\Morvek\Tickerlet' /f </dev/null >/dev/null 2>&1
register_and_import "$build/todayhost.exe" "$build/tickerlet.dll" "$source_dir/scripts/sample-settings.reg" \
  "$source_dir/tests/host/golden/grid-quotes.reg" || fail "registering tickerlet.dll with the sample and its quotes"
rm -f "$out/grid.png"
wine "$build/todayhost.exe" --snapshot "$out/grid.png" </dev/null >/dev/null || fail "todayhost --snapshot of the grid"
grid_golden=$source_dir/tests/host/golden/tickerlet_grid.png
if [ "${HOST_SNAPSHOT_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$out/grid.png" "$grid_golden" && echo "golden updated: $grid_golden"
else
  wine "$build/png-compare.exe" "$out/grid.png" "$grid_golden" --region 0,24,240,278 --tolerance 8 </dev/null ||
    status=1
fi
wine reg delete 'HKLM\Software\Microsoft\Today\Items' /f </dev/null >/dev/null 2>&1
wine reg delete 'HKCU\Software\Microsoft\Today\Items' /f </dev/null >/dev/null 2>&1

# The item's height on a device's 240-pixel screen: its test case once more, in a
# virtual desktop of that size (the null driver has no such mode).
rm -f "$out/item240.xml"
TICKERLET_EXPECT_SCREEN_WIDTH=240 wine explorer /desktop=items240,240x320 "$build/item_tests.exe" \
  --gtest_filter=ItemWindowTest.ReportsItsHeightOncePerCreation --gtest_output="xml:$(winepath -w "$out/item240.xml")" \
  </dev/null >/dev/null 2>&1
if ! grep -q 'tests="1" failures="0"' "$out/item240.xml" 2>/dev/null; then
  echo "FAIL: the item's height case in a 240-pixel desktop:" >&2
  cat "$out/item240.xml" >&2 2>/dev/null || echo "(no result)" >&2
  status=1
fi

# Through the rerun a failure still reaches stderr and the exit code.
errors=$(wine "$build/todayhost.exe" --tap Nobody --snapshot "$out/untapped.png" 2>&1 >/dev/null </dev/null)
rc=$?
if [ $rc -ne 1 ] || ! grep -qF "todayhost: --tap: no item named 'Nobody'" <<<"$errors"; then
  echo "FAIL: todayhost --tap Nobody exited $rc (wanted 1) with: $errors" >&2
  status=1
fi
echo "snapshot test: $(( ($(date +%s%N) - started) / 1000000 )) ms; picture in $out/snapshot.png"
exit $status
