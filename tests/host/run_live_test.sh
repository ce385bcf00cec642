#!/usr/bin/env bash
# scripts/run --live on loopback, in a fresh product prefix of its own that it removes
# afterwards: with --proxy the Connection Manager entries name that proxy, no
# quote-server is started, and the tap's requests reach the proxy (a quote-server of
# this test's, standing in for a user's proxy); without --proxy the entries are removed.
# The second run has no slot to fetch, so that nothing leaves the machine. Then the
# sample configuration for a settings key that holds no settings (empty, or last quotes
# alone), and a windowed run under Xvfb: a headless run meanwhile refuses and leaves its
# screen running, and Ctrl-C stops the windowed run and its screen.
#
#   tests/host/run_live_test.sh QUOTE_SERVER
set -u
if [ $# -ne 1 ]; then
  echo "usage: run_live_test.sh QUOTE_SERVER" >&2
  exit 2
fi
quote_server=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tickerlet-live.XXXXXX")
export TICKERLET_PREFIX=$scratch/prefix TICKERLET_RUN_DIR=$scratch/run
. "$source_dir/scripts/lib.sh"
wine_env "$TICKERLET_PREFIX"
unset DISPLAY

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  "$source_dir/server/stop-background" "$scratch/proxy" >/dev/null 2>&1 || true
  remove_prefix
  rm -rf "$scratch"
}
trap finish EXIT

network=$cm_network_key destination=$cm_proxy_key

# Two of the sample's rows (13 and 44) get pages cut before their numbers.
proxy_port=$("$source_dir/server/run-in-background" --server "$quote_server" "$scratch/proxy" --minute 29000000 \
  --incomplete 13,44) ||
  { echo "FAIL: the stand-in proxy did not start"; exit 1; }

# 1. --live --proxy: the sample's ten quotes come through the named proxy.
if ! "$source_dir/scripts/run" --live --proxy "127.0.0.1:$proxy_port" >"$scratch/out1" 2>&1; then
  fail "scripts/run --live --proxy failed"
  cat "$scratch/out1"
fi
grep -q 'live, through the HTTP proxy 127.0.0.1:'"$proxy_port" "$scratch/out1" || fail "run did not say it runs live through the proxy"
grep -q 'quote-server on' "$scratch/out1" && fail "run started a quote-server in live mode"
grep -q '^run: no settings in the prefix; wrote the sample configuration' "$scratch/out1" ||
  fail "run did not say that it wrote the sample into the new prefix"
[ -s "$scratch/run/today-after.png" ] || fail "no snapshot after the tap"
wine reg query "$destination" /v Proxy 2>/dev/null | grep -q "127.0.0.1:$proxy_port" ||
  fail "the Connection Manager entry does not name the proxy"
grep -q 'q?s=AAPL' "$scratch/proxy/log" || fail "the tap's request for AAPL did not reach the proxy"
grep -q 'GET http://' "$scratch/proxy/log" || fail "the proxy saw no absolute-form request"
# The item's own report, as the host read it after the tap: the two slots' recipes.
grep -qx 'run: 8 of 10 renewed: 2 did not complete their recipes (tickerlet-recipe check)' "$scratch/out1" ||
  { fail "run did not say that 8 of the 10 slots were renewed and why not the others"; cat "$scratch/out1"; }
grep -q 'connection failed' "$scratch/out1" && fail "run blamed the connection where the recipes failed"

# 1b. --live --proxy with nothing listening there: the report blames the connection, and
# run points at the proxy, not at the recipes.
dead_port=1
if ! "$source_dir/scripts/run" --live --proxy "127.0.0.1:$dead_port" >"$scratch/out1b" 2>&1; then
  fail "scripts/run --live --proxy to a closed port failed"
  cat "$scratch/out1b"
fi
grep -qx 'run: 0 of 10 renewed: 10 could not connect (refused or unreachable)' "$scratch/out1b" &&
  grep -qx "run: the connection failed, not the recipes: check that the HTTP proxy 127.0.0.1:$dead_port runs and reaches the quote sites" "$scratch/out1b" ||
  { fail "run did not say that the connection to the proxy failed"; cat "$scratch/out1b"; }
grep -q 'tickerlet-recipe' "$scratch/out1b" && fail "run pointed at the recipes where the connection failed"

# 2. --live alone: the entries go, and the settings key, there already, keeps its slots.
wineserver -w
wine reg delete 'HKCU\Software\Morvek\Tickerlet' /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Morvek\Tickerlet' /v Size /t REG_DWORD /d 4 /f >/dev/null 2>&1
requests=$(wc -l <"$scratch/proxy/log")
if ! "$source_dir/scripts/run" --live >"$scratch/out2" 2>&1; then
  fail "scripts/run --live failed"
  cat "$scratch/out2"
fi
grep -q 'live, connecting directly' "$scratch/out2" || fail "run did not say it connects directly"
grep -q '^run: [0-9]* of [0-9]* renewed' "$scratch/out2" && fail "run counted renewed slots where there are none"
grep -q 'no settings in the prefix' "$scratch/out2" && fail "run wrote the sample over a key that holds a setting"
wine reg query "$network" >/dev/null 2>&1 && fail "the current network entry is still there"
wine reg query "$destination" >/dev/null 2>&1 && fail "the proxy entry is still there"
[ "$(wc -l <"$scratch/proxy/log")" -eq "$requests" ] || fail "the direct run sent requests to the old proxy"

# 3. A key that holds no settings gets the sample, and no old quote stays: an empty key
# (a settings load after an uninstall), and one with last quotes alone (a tap after it).
# Slot 5 (row 13) keeps its texts at the tap: the proxy cuts its page.
for kind in empty quotes; do
  wineserver -w
  wine reg delete 'HKCU\Software\Morvek\Tickerlet' /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Morvek\Tickerlet' /f >/dev/null 2>&1
  wine reg delete 'HKCU\Software\Morvek\Tickerlet' /ve /f >/dev/null 2>&1  # reg add's empty default value
  if [ $kind = quotes ]; then
    wine reg add 'HKCU\Software\Morvek\Tickerlet' /v Value5 /d old /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Morvek\Tickerlet' /v Diff5 /d old /f >/dev/null 2>&1
  fi
  if ! "$source_dir/scripts/run" --live --proxy "127.0.0.1:$proxy_port" >"$scratch/out-$kind" 2>&1; then
    fail "scripts/run over a key with $kind failed"
    cat "$scratch/out-$kind"
  fi
  grep -q '^run: no settings in the prefix; wrote the sample configuration' "$scratch/out-$kind" ||
    fail "run did not write the sample over a key with $kind: $(cat "$scratch/out-$kind")"
  wine reg query 'HKCU\Software\Morvek\Tickerlet' /v Key10 2>/dev/null | grep -q 'REG_DWORD    0x2c' ||
    fail "a key with $kind does not hold the sample's tenth slot afterwards"
  wine reg query 'HKCU\Software\Morvek\Tickerlet' 2>/dev/null | grep -q 'REG_SZ    old' &&
    fail "an old quote stayed in a key with $kind"
done

# 4. A windowed run (a display: Xvfb's) keeps its screen until Ctrl-C, which stops both;
# a headless run meanwhile refuses, exit 1, and stops nothing. With job control the
# windowed run gets a process group of its own and SIGINT as a terminal sends it.
wineserver -w
export RUN_LIVE_SOURCE=$source_dir RUN_LIVE_SCRATCH=$scratch RUN_LIVE_PROXY=127.0.0.1:$proxy_port
read -r -d '' windowed <<'STEPS'
set -m
"$RUN_LIVE_SOURCE/scripts/run" --live --proxy "$RUN_LIVE_PROXY" >"$RUN_LIVE_SCRATCH/out-window" 2>&1 &
run_pid=$!
for _ in $(seq 600); do grep -q 'the Today screen is open' "$RUN_LIVE_SCRATCH/out-window" && break; sleep 0.1; done
# Once the screen holds the prefix, a snapshot run says so (into a file: Wine's background
# processes hold a pipe open).
probe() { wine "$RUN_LIVE_SOURCE/build/windows/todayhost.exe" --snapshot 'C:\probe.png' </dev/null >"$1" 2>&1; }
for _ in $(seq 300); do
  probe "$RUN_LIVE_SCRATCH/probe-before"
  grep -q 'runs in this prefix already' "$RUN_LIVE_SCRATCH/probe-before" && break
  sleep 0.1
done
env -u DISPLAY "$RUN_LIVE_SOURCE/scripts/run" --live --proxy "$RUN_LIVE_PROXY" >"$RUN_LIVE_SCRATCH/out-headless" 2>&1
echo $? >"$RUN_LIVE_SCRATCH/status-headless"
probe "$RUN_LIVE_SCRATCH/probe-after"
kill -INT -- -$run_pid
# A run that Ctrl-C does not end is ended here after a while, so that the test fails
# instead of hanging.
for _ in $(seq 600); do kill -0 $run_pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $run_pid 2>/dev/null; then
  echo "still running after Ctrl-C" >"$RUN_LIVE_SCRATCH/status-window"
  kill -TERM $run_pid
  wineserver -k
  wait $run_pid
else
  wait $run_pid
  echo $? >"$RUN_LIVE_SCRATCH/status-window"
fi
STEPS
timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$windowed" </dev/null
[ "$(cat "$scratch/status-headless" 2>/dev/null)" = 1 ] ||
  fail "a headless run beside a running screen did not exit 1: $(cat "$scratch/out-headless")"
grep -q "^run: a Today screen already runs in $WINEPREFIX" "$scratch/out-headless" ||
  fail "a headless run beside a running screen did not say so: $(cat "$scratch/out-headless")"
grep -q 'runs in this prefix already' "$scratch/probe-after" ||
  fail "the screen did not run on after the headless run: $(cat "$scratch/probe-after")"
[ "$(cat "$scratch/status-window" 2>/dev/null)" = 130 ] ||
  fail "Ctrl-C did not end the windowed run with 130: $(cat "$scratch/out-window")"
grep -q '^run: stopping the Today screen' "$scratch/out-window" || fail "the windowed run did not say that it stops the screen"
wine "$source_dir/build/windows/todayhost.exe" --snapshot 'C:\probe.png' </dev/null >"$scratch/probe-stopped" 2>&1
grep -q 'runs in this prefix already' "$scratch/probe-stopped" && fail "the screen still runs after Ctrl-C"

# 5. --help names the environment that places the run's files; usage errors run nothing.
help=$("$source_dir/scripts/run" --help)
for word in TICKERLET_PREFIX '~/.local/share/tickerlet/wineprefix' TICKERLET_RUN_DIR build/run today-after.png; do
  grep -qF -- "$word" <<<"$help" || fail "run --help does not name $word"
done
"$source_dir/scripts/run" --proxy 127.0.0.1:1 >/dev/null 2>&1; [ $? -eq 2 ] || fail "--proxy without --live is not a usage error"
"$source_dir/scripts/run" --live --proxy nonsense >/dev/null 2>&1; [ $? -eq 2 ] || fail "a bad --proxy is not a usage error"

if [ $failures -ne 0 ]; then
  echo "run_live_test.sh: $failures failed"
  exit 1
fi
echo "run_live_test.sh: passed"
