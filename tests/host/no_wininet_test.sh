#!/usr/bin/env bash
# A Today screen whose process cannot have WinINet: the real item (tickerlet.dll in
# todayhost.exe) imports it through a delay-load table. Whether Wine will not load it at
# all, or loads a wininet.dll that lacks the item's functions, a tap ends with every slot
# keeping its texts (marked stale, and saved again as they were) and the screen goes on;
# once WinINet loads again, a tap renews every slot. In a fresh prefix that the test
# removes, against quote-server as the proxy.
#
#   tests/host/no_wininet_test.sh BUILD_DIR NATIVE_BUILD_DIR
set -u
if [ $# -ne 2 ]; then
  echo "usage: no_wininet_test.sh BUILD_DIR NATIVE_BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
quote_server=$native/server/quote-server
[ -x "$quote_server" ] || { echo "FAIL: no $quote_server; build it with cmake --build --preset native --target quote-server"; exit 1; }
scratch=$build/no-wininet
rm -rf "$scratch"
mkdir -p "$scratch/beside"
. "$source_dir/scripts/lib.sh"
wine_env "$scratch/prefix"
base_overrides=$WINEDLLOVERRIDES

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  "$source_dir/server/stop-background" "$scratch/quotes" >/dev/null 2>&1 || true
  remove_prefix
}
trap finish EXIT
step() {
  "$@" </dev/null >"$scratch/step.log" 2>&1 || { cat "$scratch/step.log"; echo "FAIL: $*"; exit 1; }
}

step "$source_dir/server/run-in-background" --server "$quote_server" "$scratch/quotes" --minute 29000000
step wineboot -i
step wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
# A process that dies ends at once: no debugger waits on it (winedbg, headless, does not end).
step wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d false /f
wineserver -w  # the display driver is chosen when the wineserver starts
# The host and the item in a folder of their own, beside a DLL named wininet.dll that
# exports none of WinINet's functions (a copy of the test DLL that is no Today item).
cp "$build/todayhost.exe" "$build/tickerlet.dll" "$scratch/beside/"
cp "$build/host_test_noentry.dll" "$scratch/beside/wininet.dll"
host=$scratch/beside/todayhost.exe
step register_and_import "$host" "$scratch/beside/tickerlet.dll" "$source_dir/scripts/sample-settings.reg"
step use_proxy "127.0.0.1:$(cat "$scratch/quotes/port")"

no_override() { wine reg delete 'HKCU\Software\Wine\DllOverrides' /v wininet /f </dev/null >/dev/null 2>&1 || true; }
stored() { wine reg query 'HKCU\Software\Morvek\Tickerlet' /v "$1" </dev/null 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ    //p"; }
# tap NAME OVERRIDES: a tap with WINEDLLOVERRIDES=OVERRIDES; its output in $scratch/NAME.log.
tap() {
  WINEDLLOVERRIDES=$2 timeout 120 wine "$host" --tap Tickerlet --snapshot "$(winepath -w "$scratch/$1.png")" \
    </dev/null >"$scratch/$1.log" 2>&1
}

# name | the prefix's DllOverrides entry for wininet: disabled (empty) or none | WINEDLLOVERRIDES
cases=(
  "wininet disabled in the prefix|disabled|$base_overrides"
  "a wininet.dll without its functions|none|$base_overrides;wininet=n"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name setting overrides <<<"$entry"
  if [ "$setting" = disabled ]; then
    step wine reg add 'HKCU\Software\Wine\DllOverrides' /v wininet /d "" /f
  else
    no_override
  fi
  for n in 0 9; do step wine reg add 'HKCU\Software\Morvek\Tickerlet' /v "Value$n" /d "kept$n" /f; done
  tap refused "$overrides"
  rc=$?
  [ $rc -eq 0 ] || fail "$name: the tap exited $rc: $(cat "$scratch/refused.log")"
  grep -qF "tap Tickerlet: 0 of 10 renewed: 10 could not download (WinINet could not be loaded)" "$scratch/refused.log" ||
    fail "$name: the tap did not say that WinINet could not be loaded: $(cat "$scratch/refused.log")"
  for n in 0 9; do
    [ "$(stored "Value$n")" = "kept$n" ] || fail "$name: slot $n holds \"$(stored "Value$n")\", not its old \"kept$n\""
  done
done

# WinINet back: the same item renews every slot.
no_override
tap control "$base_overrides" || fail "the control tap exited $?: $(cat "$scratch/control.log")"
grep -qF "tap Tickerlet: 10 of 10 renewed" "$scratch/control.log" ||
  fail "the control tap did not renew every slot: $(cat "$scratch/control.log")"
[ "$(stored Value0)" != kept0 ] || fail "the control tap left slot 0's old text"

if [ $failures -ne 0 ]; then
  echo "no_wininet_test.sh: $failures failed (files in $scratch)"
  exit 1
fi
echo "no_wininet_test.sh: passed"
