#!/usr/bin/env bash
# todayhost.exe and png-compare.exe as scripts run them: exit codes and messages of
# every command and error, the entries that --register writes and --list prints, a
# tap that reaches the item, a failing entry in --snapshot mode, and later runs that
# ask the running screen instead of starting another. Runs in a
# scratch Wine prefix of its own (null display driver, through cmake/wine-run), so
# that the Today item entries it writes are nobody else's.
#
#   tests/host/command_line_test.sh BUILD_DIR
set -u
if [ $# -ne 1 ]; then
  echo "usage: command_line_test.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/scripts/lib.sh"
# A fresh prefix, removed at the end: the tests keep one lasting prefix.
export TICKERLET_WINEPREFIX=$build/host-command-line-wineprefix
WINEPREFIX=$TICKERLET_WINEPREFIX remove_prefix
scratch=$(mktemp -d)
trap 'WINEPREFIX=$TICKERLET_WINEPREFIX remove_prefix; rm -rf "$scratch"' EXIT

wine_run() { "$source_dir/cmake/wine-run" "$@" </dev/null; }
host() { wine_run "$build/todayhost.exe" "$@"; }
compare() { wine_run "$build/png-compare.exe" "$@"; }
windows_path() { echo "Z:$1" | tr / '\\'; }

failures=0
# expect NAME CODE TEXT COMMAND...: COMMAND exits CODE and its output holds TEXT; an
# empty TEXT means that it prints nothing at all.
expect() {
  local name=$1 code=$2 text=$3
  shift 3
  local output rc matched
  output=$("$@" 2>&1)
  rc=$?
  if [ -z "$text" ]; then [ -z "$output" ] && matched=1; else grep -qF -- "$text" <<<"$output" && matched=1; fi
  if [ $rc -eq "$code" ] && [ -n "${matched:-}" ]; then
    echo "ok    $name"
  else
    echo "FAIL  $name: exit $rc (wanted $code), output ${text:+lacks '$text'}${text:-is not empty} or the code differs:"
    sed 's/^/        /' <<<"$output"
    failures=$((failures + 1))
  fi
}

# A clean slate: no item entries, no reports of the test item.
wine_run reg delete 'HKLM\Software\Microsoft\Today\Items' /f >/dev/null 2>&1
wine_run reg delete 'HKCU\Software\Microsoft\Today\Items' /f >/dev/null 2>&1
wine_run reg delete 'HKCU\Software\TodayHostTestItem' /f >/dev/null 2>&1
printf 'not a program' >"$scratch/text.dll"

item=$build/host_test_item.dll
plain=$build/host_test_plain.dll

# expect_lacks NAME TEXT COMMAND...: the output of COMMAND does not hold TEXT.
expect_lacks() {
  local name=$1 text=$2
  shift 2
  local output
  output=$("$@" 2>&1)
  if grep -qF -- "$text" <<<"$output"; then
    echo "FAIL  $name: output holds '$text':"
    sed 's/^/        /' <<<"$output"
    failures=$((failures + 1))
  else
    echo "ok    $name"
  fi
}

# expect_streams NAME CODE OUT ERR COMMAND...: COMMAND exits CODE, its standard output
# (a pipe) holds OUT and its standard error (a file) holds ERR; an empty OUT or ERR
# means that nothing reaches that stream.
expect_streams() {
  local name=$1 code=$2 out_text=$3 err_text=$4 out rc ok=1 stream text
  shift 4
  out=$("$@" 2>"$scratch/stderr" | cat; exit "${PIPESTATUS[0]}")
  rc=$?
  [ $rc -eq "$code" ] || ok=
  for stream in out err; do
    if [ $stream = out ]; then text=$out_text; got=$out; else text=$err_text; got=$(cat "$scratch/stderr"); fi
    if [ -z "$text" ]; then [ -z "$got" ] || ok=; else grep -qF -- "$text" <<<"$got" || ok=; fi
  done
  if [ -n "$ok" ]; then
    echo "ok    $name"
  else
    echo "FAIL  $name: exit $rc (wanted $code); stdout (wanted '${out_text}'):"
    sed 's/^/        /' <<<"$out"
    echo "      stderr (wanted '${err_text}'):"
    sed 's/^/        /' "$scratch/stderr"
    failures=$((failures + 1))
  fi
}

version=$(sed -n 's/^#define TICKERLET_VERSION "\(.*\)"$/\1/p' "$build/generated/version.h")
# A GUI program (no console window of its own) whose text still reaches a pipe or file.
if x86_64-w64-mingw32-objdump -p "$build/todayhost.exe" | grep -q '^Subsystem.*(Windows GUI)'; then
  echo "ok    todayhost is a GUI-subsystem program"
else
  echo "FAIL  todayhost is not a GUI-subsystem program"
  failures=$((failures + 1))
fi
expect_streams "help on stdout alone" 0 "--register DLL" "" host --help
expect_streams "version on stdout alone" 0 "todayhost $version" "" host --version
expect_streams "a usage error on stderr alone" 2 "" "Try 'todayhost --help'." host --bogus
expect_streams "a failed command on stderr alone" 1 "" "no item entry named 'Nobody'" host --unregister Nobody
expect "help" 0 "usage: todayhost" host --help
expect "version" 0 "todayhost $version" host --version
expect "unknown option" 2 "todayhost: unknown option --bogus" host --bogus
expect "where the usage is after an error" 2 "Try 'todayhost --help'." host --bogus
expect_lacks "no usage after an error" "usage: todayhost" host --bogus
expect_lacks "no usage after a missing value" "usage: todayhost" host --snapshot
expect "missing value" 2 "--snapshot needs a value" host --snapshot
expect "bad screen size" 2 "--screen wants WIDTHxHEIGHT" host --screen 240by320
expect "two commands" 2 "cannot be combined" host --list --unregister x
expect "register: no such DLL" 1 "no such DLL: $(windows_path "$build/nothing.dll")" \
  host --register "$build/nothing.dll"
expect "register: not a DLL" 1 "not a DLL" host --register "$scratch/text.dll"
expect "register: no ordinal 240" 1 "does not export ordinal 240" \
  host --register "$build/host_test_noentry.dll"
expect "list: nothing yet" 0 "" host --list
expect "register the item" 0 "registered item 'Host Test Item' (order 0, with options)" \
  host --register "$item"
expect "register the plain item" 0 "registered item 'host_test_plain' (order 1)" \
  host --register "$plain"
expect "register the item again" 0 "registered item 'Host Test Item' (order 0, with options)" \
  host --register "$item"

wanted=$(printf 'Host Test Item\t%s\t1\t0\nhost_test_plain\t%s\t1\t1' "$(windows_path "$item")" \
  "$(windows_path "$plain")")
# expect_list NAME: --list prints $wanted.
expect_list() {
  local listed
  listed=$(host --list)
  if [ "$listed" = "$wanted" ]; then
    echo "ok    $1"
  else
    echo "FAIL  $1: got"; sed 's/^/        /' <<<"$listed"
    echo "      wanted"; sed 's/^/        /' <<<"$wanted"
    failures=$((failures + 1))
  fi
}
expect_list "list: both entries in order"
expect "the entry's values" 0 "Selectability    REG_DWORD    0x0" \
  wine_run reg query 'HKCU\Software\Microsoft\Today\Items\Host Test Item'
expect "the entry is the current user's alone" 1 "Unable to find" \
  wine_run reg query 'HKLM\Software\Microsoft\Today\Items\Host Test Item'
# --all-users: the machine's entry too; the user's wins where both have the name.
expect "register for all users" 0 "registered item 'host_test_plain' (order 1, for all users)" \
  host --register "$plain" --all-users
expect "the machine's entry" 0 "Selectability    REG_DWORD    0x0" \
  wine_run reg query 'HKLM\Software\Microsoft\Today\Items\host_test_plain'
wine_run reg add 'HKLM\Software\Microsoft\Today\Items\host_test_plain' /v Enabled /t REG_DWORD /d 0 /f >/dev/null 2>&1
expect_list "list: the user's entry where both have the name"

expect_streams "unregister both entries" 0 "todayhost: unregistered item 'host_test_plain' (the current user's entry and the one for all users)" "" \
  host --unregister host_test_plain
expect "unregister: the user's entry gone" 1 "Unable to find" \
  wine_run reg query 'HKCU\Software\Microsoft\Today\Items\host_test_plain'
expect "unregister: the machine's entry gone" 1 "Unable to find" \
  wine_run reg query 'HKLM\Software\Microsoft\Today\Items\host_test_plain'
expect "unregister again" 1 "no item entry named 'host_test_plain'" host --unregister host_test_plain
# One entry at a time: the line names the one that went.
for registered in "--all-users:the entry for all users" ":the current user's entry"; do
  host --register "$plain" ${registered%%:*} >/dev/null 2>&1
  expect_streams "unregister ${registered#*:}" 0 "todayhost: unregistered item 'host_test_plain' (${registered#*:})" "" \
    host --unregister host_test_plain
done
expect "list after unregister" 0 "Host Test Item" host --list

# The Connection Manager's proxy entries that the plug-in reads: written, then removed
# with the keys above them.
expect "proxy: written" 0 "todayhost: the plug-in downloads through the proxy 127.0.0.1:3128" \
  host --proxy 127.0.0.1:3128
expect "proxy: the proxy entry" 0 "Proxy    REG_SZ    127.0.0.1:3128" wine_run reg query "$cm_proxy_key"
expect "proxy: the current network" 0 "DestId    REG_SZ    Internet" wine_run reg query "$cm_network_key"
expect "proxy: not HOST:PORT" 2 "--proxy wants HOST:PORT" host --proxy 3128
expect "no proxy: removed" 0 "removed the Connection Manager's proxy entries" host --no-proxy
expect "no proxy: no key left" 1 "Unable to find" wine_run reg query 'HKLM\Software\Microsoft\ConnMgr'
expect "no proxy: nothing to remove" 0 "there are no Connection Manager proxy entries to remove" host --no-proxy

# The screen, headless: a tap reaches the item, the snapshot is written.
expect "tap and snapshot" 0 "todayhost: snapshot" \
  host --tap "Host Test Item" --snapshot "$scratch/tapped.png"
expect "the tap reached the item" 0 "Taps    REG_DWORD    0x1" \
  wine_run reg query 'HKCU\Software\TodayHostTestItem\Host Test Item' /v Taps
expect "tap an unknown item" 1 "--tap: no item named 'Nobody'" \
  host --tap Nobody --snapshot "$scratch/nobody.png"
expect "snapshot into a missing folder" 1 "snapshot:" host --snapshot "$scratch/no/such/x.png"

# An enabled entry whose DLL is gone: named on stderr, exit 1, the snapshot written.
wine_run reg add 'HKLM\Software\Microsoft\Today\Items\Broken' /v DLL /d 'Z:\nowhere\gone.dll' /f >/dev/null 2>&1
wine_run reg add 'HKLM\Software\Microsoft\Today\Items\Broken' /v Type /t REG_DWORD /d 4 /f >/dev/null 2>&1
wine_run reg add 'HKLM\Software\Microsoft\Today\Items\Broken' /v Enabled /t REG_DWORD /d 1 /f >/dev/null 2>&1
rm -f "$scratch/broken.png"
expect "a broken entry" 1 "todayhost: item 'Broken': no such DLL: Z:\\nowhere\\gone.dll" \
  host --snapshot "$scratch/broken.png"
if [ -s "$scratch/broken.png" ]; then
  echo "ok    a broken entry: snapshot still written"
else
  echo "FAIL  a broken entry: no snapshot written"
  failures=$((failures + 1))
fi

# One screen per prefix: while one runs, later runs ask it and exit. The screen runs
# under an instance name of this test, as parallel tests that share a prefix would.
export TODAYHOST_INSTANCE=command-line-test-$$
"$source_dir/cmake/wine-run" "$build/todayhost.exe" </dev/null >"$scratch/screen.log" 2>&1 &
screen_pid=$!
# wait_for_screen: until the screen started holds the instance; a --snapshot run
# meanwhile is its own short-lived screen.
wait_for_screen() {
  for _ in $(seq 100); do
    host --snapshot "$scratch/probe.png" 2>&1 | grep -qF "runs in this prefix already" && break
    sleep 0.1
  done
}
wait_for_screen
# It answers with what the item said of its refresh, and nothing else.
expect "a running screen takes a tap" 0 "todayhost: tap Host Test Item: 1 of 2 renewed, 1 kept their texts" \
  host --tap "Host Test Item"
expect "the tap reached its item" 0 "Taps    REG_DWORD    0x2" \
  wine_run reg query 'HKCU\Software\TodayHostTestItem\Host Test Item' /v Taps
expect "a running screen refuses an unknown item" 1 \
  "--tap: the running Today screen refused: no item named 'Nobody' is on the screen" host --tap Nobody
expect "a running screen refuses options it has not" 1 "has no options dialog" \
  host --options "Host Test Item"
expect "no second screen" 1 "a Today screen runs in this prefix already" host
expect "no second screen for a snapshot" 1 "--snapshot needs a screen of its own" \
  host --snapshot "$scratch/second.png"
expect "a bad instance name" 2 "TODAYHOST_INSTANCE may hold only" env TODAYHOST_INSTANCE='a b' \
  "$source_dir/cmake/wine-run" "$build/todayhost.exe" --tap x
kill "$screen_pid" 2>/dev/null
wait "$screen_pid" 2>/dev/null

# The request channel against processes that are not the screen (tests/host/screen_peer):
# one that takes the screen's place and never answers, one that squats on its pipe.
# start_peer MODE: the peer in place, its process in $peer_pid.
start_peer() {
  rm -f "$scratch/peer.ready"
  "$source_dir/cmake/wine-run" "$build/screen_peer.exe" "$1" "$TODAYHOST_INSTANCE" \
    "$(windows_path "$scratch/peer.ready")" </dev/null &
  peer_pid=$!
  for _ in $(seq 100); do [ -e "$scratch/peer.ready" ] && break; sleep 0.1; done
}
export TODAYHOST_INSTANCE=command-line-peer-$$
start_peer silent
expect "a screen that never answers: given up, exit 1" 1 ") did not answer within 4 s" \
  host --tap "Host Test Item"
kill "$peer_pid" 2>/dev/null
wait "$peer_pid" 2>/dev/null
# One that says "busy" for ever: the client says once that it waits, then gives up at
# its limit (TODAYHOST_WAIT_LIMIT, in place of the ten minutes a tap may take).
start_peer busy
output=$(TODAYHOST_WAIT_LIMIT=3 host --tap "Host Test Item" 2>&1)
rc=$?
waits=$(grep -cF -- "--tap: the running Today screen is at work on it; waiting up to 3 s for its answer" <<<"$output")
if [ $rc -eq 1 ] && [ "$waits" -eq 1 ] && grep -qF -- ") was still busy after 3 s" <<<"$output"; then
  echo "ok    a screen busy for ever: one waiting line, given up at the limit, exit 1"
else
  echo "FAIL  a screen busy for ever: exit $rc (wanted 1), $waits waiting lines (wanted 1):"
  sed 's/^/        /' <<<"$output"
  failures=$((failures + 1))
fi
for limit in 0 3601 x 2s; do
  expect "a bad wait limit: '$limit'" 2 "TODAYHOST_WAIT_LIMIT wants a number of seconds, 1 to 3600" \
    env TODAYHOST_WAIT_LIMIT="$limit" "$source_dir/cmake/wine-run" "$build/todayhost.exe" --tap x
done
kill "$peer_pid" 2>/dev/null
wait "$peer_pid" 2>/dev/null
# Ones that hold the screen's mutex or its record alone, as no screen does: a screen and
# a client both say that another process holds it, not that a screen runs.
for held in mutex record; do
  start_peer $held
  for run in "a screen" "a client"; do
    set -- host
    [ "$run" = "a client" ] && set -- host --tap "Host Test Item"
    expect "$held held by another: $run says so, exit 1" 1 \
      "another process holds the Today screen's $held todayhost-screen-" "$@"
    expect_lacks "$held held by another: $run does not say that a screen runs" "runs in this prefix" "$@"
  done
  kill "$peer_pid" 2>/dev/null
  wait "$peer_pid" 2>/dev/null
done
start_peer squat
"$source_dir/cmake/wine-run" "$build/todayhost.exe" </dev/null >"$scratch/squatted.log" 2>&1 &
screen_pid=$!
wait_for_screen
expect "a squatter on the pipe: the client says that another process holds it" 1 \
  "another process holds the pipe \\\\.\\pipe\\todayhost-screen-" host --tap "Host Test Item"
expect "a squatter on the pipe: the screen takes no requests" 1 "takes no requests" \
  host --tap "Host Test Item"
for _ in $(seq 50); do grep -qF "another process holds the pipe" "$scratch/squatted.log" && break; sleep 0.1; done
expect "a squatter on the pipe: the screen says so" 0 \
  "another process holds the pipe \\\\.\\pipe\\todayhost-screen-" cat "$scratch/squatted.log"
expect "a squatter on the pipe: no tap made" 0 "Taps    REG_DWORD    0x2" \
  wine_run reg query 'HKCU\Software\TodayHostTestItem\Host Test Item' /v Taps
kill "$screen_pid" "$peer_pid" 2>/dev/null
wait "$screen_pid" "$peer_pid" 2>/dev/null
unset TODAYHOST_INSTANCE

# png-compare on pictures of this screen.
host --screen 120x160 --snapshot "$scratch/small.png" >/dev/null 2>&1
expect "png-compare: same picture" 0 "" compare "$scratch/tapped.png" "$scratch/tapped.png"
expect "png-compare: sizes differ" 1 "sizes differ: 240x320 and 120x160" \
  compare "$scratch/tapped.png" "$scratch/small.png"
# The broken entry changed nothing on the screen; a second item would.
expect "png-compare: same screen" 0 "" compare "$scratch/tapped.png" "$scratch/broken.png" --region 0,24,240,296
host --register "$plain" >/dev/null 2>&1
host --snapshot "$scratch/two.png" >/dev/null 2>&1
expect "png-compare: an item more" 1 "pixels differ by more than 3 in x 8..231, y 72..95 " \
  compare "$scratch/tapped.png" "$scratch/two.png" --tolerance 3
expect "png-compare: outside the region" 0 "" \
  compare "$scratch/tapped.png" "$scratch/two.png" --region 0,24,240,40
expect "png-compare: missing file" 2 "nothing.png" compare "$scratch/tapped.png" "$scratch/nothing.png"
expect "png-compare: bad region" 2 "bad value for --region" compare a.png b.png --region 1,2,3
expect "png-compare: one picture" 2 "two pictures are needed" compare a.png

if [ $failures -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
