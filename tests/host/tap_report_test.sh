#!/usr/bin/env bash
# What todayhost --tap says of the real item's refresh (tickerlet.dll in todayhost.exe,
# the sample's ten slots), as one table of cases: quote-server's pages whole, cut before
# two rows' numbers, redesigned; a proxy on a port nothing listens on and one whose name
# does not resolve; a slot whose code is too long and an override whose cut is no number.
# Once more through a running screen. With "bound", only a slot whose server never ends
# an answer's head, which the item gives up after the download's 60 s. In a fresh prefix
# that the test removes.
#
#   tests/host/tap_report_test.sh BUILD_DIR NATIVE_BUILD_DIR [bound]
set -u
if [ $# -lt 2 ] || [ $# -gt 3 ] || { [ $# -eq 3 ] && [ "$3" != bound ]; }; then
  echo "usage: tap_report_test.sh BUILD_DIR NATIVE_BUILD_DIR [bound]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
mode=${3:-table}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
quote_server=$native/server/quote-server
[ -x "$quote_server" ] || { echo "FAIL: no $quote_server; build it with cmake --build --preset native --target quote-server"; exit 1; }
scratch=$build/tap-report-$mode
rm -rf "$scratch"
mkdir -p "$scratch"
. "$source_dir/scripts/lib.sh"
wine_env "$scratch/prefix"
export TODAYHOST_INSTANCE=tap-report-test-$$

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
screen_pid=
finish() {
  [ -z "$screen_pid" ] || kill "$screen_pid" 2>/dev/null
  for server in plain incomplete redesign; do "$source_dir/server/stop-background" "$scratch/$server" >/dev/null 2>&1 || true; done
  remove_prefix
}
trap finish EXIT
step() {
  "$@" </dev/null >"$scratch/step.log" 2>&1 || { cat "$scratch/step.log"; echo "FAIL: $*"; exit 1; }
}

minute=29000000
step "$source_dir/server/run-in-background" --server "$quote_server" "$scratch/plain" --minute $minute --quiet
# The table's other servers; the bound's tap needs only the plain one.
if [ "$mode" = table ]; then
  step "$source_dir/server/run-in-background" --server "$quote_server" "$scratch/incomplete" --minute $minute --quiet \
    --incomplete 13,44
  step "$source_dir/server/run-in-background" --server "$quote_server" "$scratch/redesign" --minute $minute --quiet --redesign
fi
port() { echo "127.0.0.1:$(cat "$scratch/$1/port")"; }

step wineboot -i
step wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
wineserver -w  # the display driver is chosen when the wineserver starts
step register_and_import "$build/todayhost.exe" "$build/tickerlet.dll" "$source_dir/scripts/sample-settings.reg"
settings='HKCU\Software\Morvek\Tickerlet'

# A tap of the real item; prints what the host said of it.
tap() {
  wine "$build/todayhost.exe" --tap Tickerlet --snapshot "$(winepath -w "$scratch/tap.png")" </dev/null 2>"$scratch/tap.err" |
    tr -d '\r' | sed -n 's/^todayhost: tap //p'
}

if [ "$mode" = bound ]; then
  # A slot whose server sends header lines without end: past the download's 60 s the
  # item gives it up, and the tap renews the other nine and ends.
  step use_proxy "$(port plain)"
  step wine reg import "$(winepath -w "$source_dir/scripts/sample-settings.reg")"
  step wine reg add "$settings" /v SourceAddress5 /d "http://money.msn.co.jp/_fault/endless-headers/investor/market/leading.asp?" /f
  started=$(date +%s)
  said=$(tap)
  took=$(($(date +%s) - started))
  expected="Tickerlet: 9 of 10 renewed: 1 could not download (more than 60 s)"
  [ "$said" = "$expected" ] || fail "with header lines without end the tap said \"$said\", not \"$expected\""
  # The bound is the behaviour here, not a speed: without it the tap never ends.
  [ $took -lt 100 ] && echo "ok    header lines without end: $said, in $took s" || fail "that tap took $took s"
  step wine reg delete "$settings" /v SourceAddress5 /f
else
  # proxy | settings beside the sample's (value=type:data, separated by ;) | what the tap says
  cases=(
    "$(port plain)||Tickerlet: 10 of 10 renewed"
    "$(port incomplete)||Tickerlet: 8 of 10 renewed: 2 did not complete their recipes (tickerlet-recipe check)"
    "$(port redesign)||Tickerlet: 10 of 10 renewed, 9 of them not numbers: their recipes no longer fit (tickerlet-recipe check)"
    "127.0.0.1:1||Tickerlet: 0 of 10 renewed: 10 could not connect (refused or unreachable)"
    "no-such-proxy.invalid:3128||Tickerlet: 0 of 10 renewed: 10 could not connect (no such host)"
    "$(port incomplete)|Http1=REG_SZ:$(printf 'A%.0s' $(seq 99));SourceOrdinals18=REG_SZ:1,1,1,0,0|Tickerlet: 6 of 10 renewed: 1 has a code too long for its address, 2 did not complete their recipes, 1 cut a text that is not a number (tickerlet-recipe check)"
  )
  for c in "${cases[@]}"; do
    proxy=${c%%|*} rest=${c#*|}
    extra=${rest%%|*} expected=${rest#*|}
    step use_proxy "$proxy"
    step wine reg import "$(winepath -w "$source_dir/scripts/sample-settings.reg")"
    IFS=";" read -ra values <<<"$extra"
    for v in ${values[@]+"${values[@]}"}; do
      name=${v%%=*} typed=${v#*=}
      step wine reg add "$settings" /v "$name" /t "${typed%%:*}" /d "${typed#*:}" /f
    done
    said=$(tap)
    if [ "$said" = "$expected" ]; then
      echo "ok    $proxy${extra:+, $extra}: $said"
    else
      fail "through $proxy${extra:+ with $extra}: the tap said \"$said\", not \"$expected\""
      cat "$scratch/tap.err"
    fi
    for v in ${values[@]+"${values[@]}"}; do step wine reg delete "$settings" /v "${v%%=*}" /f; done
  done

  # A running screen hands its item's report to the run that asked for the tap.
  step use_proxy "$(port incomplete)"
  wine "$build/todayhost.exe" </dev/null >"$scratch/screen.log" 2>&1 &
  screen_pid=$!
  # Until it holds the instance (a --snapshot run meanwhile is a screen of its own), so
  # that the tap goes to it rather than starting a screen.
  for _ in $(seq 100); do
    wine "$build/todayhost.exe" --snapshot "$(winepath -w "$scratch/probe.png")" </dev/null 2>&1 |
      grep -qF "runs in this prefix already" && break
    sleep 0.2
  done
  said=$(wine "$build/todayhost.exe" --tap Tickerlet </dev/null 2>&1 | tr -d '\r')
  expected="todayhost: tap Tickerlet: 8 of 10 renewed: 2 did not complete their recipes (tickerlet-recipe check)"
  [ "$said" = "$expected" ] && echo "ok    a running screen: $said" || fail "a running screen's tap said \"$said\", not \"$expected\""
fi

if [ $failures -ne 0 ]; then
  echo "tap_report_test.sh: $failures failed"
  exit 1
fi
echo "tap_report_test.sh: passed"
