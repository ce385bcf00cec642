#!/usr/bin/env bash
# scripts/test's usage, and the clean-up that a run cut short relies on: only the
# quote-servers that carry the run's tag are ended.
#
#   tests/scripts/services_test.sh QUOTE_SERVER
set -u
if [ $# -ne 1 ]; then
  echo "usage: services_test.sh QUOTE_SERVER" >&2
  exit 2
fi
quote_server=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tickerlet-services.XXXXXX")
. "$source_dir/scripts/lib.sh"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  "$source_dir/server/stop-background" "$scratch/ours" >/dev/null 2>&1 || true
  "$source_dir/server/stop-background" "$scratch/other" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap finish EXIT

# --help prints the usage and runs nothing: it returns at once, with no build output.
out=$("$source_dir/scripts/test" --help 2>&1)
status=$?
[ $status -eq 0 ] || fail "scripts/test --help exited $status"
case $out in "usage: scripts/test [--help]"*) ;; *) fail "scripts/test --help printed: $out" ;; esac
[ "$(printf '%s\n' "$out" | grep -c .)" -le 4 ] || fail "scripts/test --help printed more than its usage: $out"
out=$("$source_dir/scripts/test" --no-such 2>&1)
status=$?
[ $status -eq 2 ] || fail "scripts/test --no-such exited $status, not 2"
case $out in *'unknown option "--no-such"'*) ;; *) fail "scripts/test --no-such printed: $out" ;; esac

# Two servers, one started under this run's tag and one under another's.
(
  tag_services
  echo "$TICKERLET_SERVICES_TAG" >"$scratch/tag"
  "$source_dir/server/run-in-background" --server "$quote_server" "$scratch/ours" >/dev/null
) || fail "the tagged server did not start"
TICKERLET_SERVICES_TAG=someone-else "$source_dir/server/run-in-background" --server "$quote_server" "$scratch/other" >/dev/null ||
  fail "the other server did not start"
ours=$(cat "$scratch/ours/pid") other=$(cat "$scratch/other/pid")

TICKERLET_SERVICES_TAG=$(cat "$scratch/tag") stop_tagged_services 2>"$scratch/said"
for _ in $(seq 100); do kill -0 "$ours" 2>/dev/null || break; sleep 0.05; done
kill -0 "$ours" 2>/dev/null && fail "the tagged quote-server still runs"
kill -0 "$other" 2>/dev/null || fail "the quote-server of another tag was ended"
grep -q "stopped 1 " "$scratch/said" || fail "stop_tagged_services said: $(cat "$scratch/said")"
# Without a tag nothing is ended.
(unset TICKERLET_SERVICES_TAG; stop_tagged_services)
kill -0 "$other" 2>/dev/null || fail "with no tag a server was ended"

if [ $failures -eq 0 ]; then echo "services_test: passed"; fi
exit $((failures > 0))
