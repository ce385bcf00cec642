#!/usr/bin/env bash
# The mend loop end to end, as a user runs it when the quote sites change their pages:
# quote-server redesigns every page; tickerlet-recipe check names the broken rows; for
# an index, a rate and a stock row, fetch saves the page, find mends its recipe to the
# planted numbers and writes the registry file; reg import puts it into the prefix; a
# tap on the real item (tickerlet.dll in todayhost.exe) shows the planted numbers; check
# with the files reports those rows whole. Then the same for an https address on
# quote-server's TLS listener. Everything runs in a fresh prefix that the test removes,
# through a tinyproxy in front of quote-server (CONNECT tunnels to its TLS port).
#
#   tests/host/mend_loop_test.sh BUILD_DIR NATIVE_BUILD_DIR
set -u
if [ $# -ne 2 ]; then
  echo "usage: mend_loop_test.sh BUILD_DIR NATIVE_BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
tool=$native/tickerlet-recipe
quote_server=$native/server/quote-server
for program in "$tool" "$quote_server"; do
  [ -x "$program" ] || { echo "FAIL: no $program; build it with cmake --preset native && cmake --build --preset native --target tickerlet-recipe quote-server"; exit 1; }
done
scratch=$build/mend-loop
rm -rf "$scratch"
mkdir -p "$scratch"
. "$source_dir/scripts/lib.sh"
wine_env "$scratch/prefix"
minute=29000000

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  "$source_dir/tests/support/tinyproxy-fixture" stop "$scratch/tinyproxy" >/dev/null 2>&1 || true
  "$source_dir/server/stop-background" "$scratch/quotes" >/dev/null 2>&1 || true
  remove_prefix
}
trap finish EXIT
# Runs a step quietly; its output is shown when it fails.
step() {
  "$@" </dev/null >"$scratch/step.log" 2>&1 || { cat "$scratch/step.log"; echo "FAIL: $*"; exit 1; }
}

# The services: certificates, quote-server redesigned with its TLS listener, tinyproxy.
step "$source_dir/tests/support/make-test-certs" "$scratch/certs"
step "$source_dir/server/run-in-background" --server "$quote_server" "$scratch/quotes" --minute $minute --redesign \
  --tls-cert "$scratch/certs/localhost.pem" --tls-key "$scratch/certs/localhost.key"
tls_port=$(cat "$scratch/quotes/tls-port")
step "$source_dir/tests/support/tinyproxy-fixture" start "$scratch/tinyproxy" "$scratch/quotes/port" "$scratch/quotes/tls-port"
proxy=127.0.0.1:$(cat "$scratch/tinyproxy/port")

# The prefix: the null display driver, the test CA in the local machine's Root store,
# the Today item entry, and the Connection Manager's proxy entries naming tinyproxy.
step wineboot -i
step wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
wineserver -w  # the display driver is chosen when the wineserver starts
step wine "$build/install_root_cert.exe" "$(winepath -w "$scratch/certs/ca.pem")"
step register_and_import "$build/todayhost.exe" "$build/tickerlet.dll"
step use_proxy "$proxy"

json_text() { sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p"; }
json_ordinals() { sed -n 's/.*"recipe":{[^}]*"ordinals":\[\([0-9,]*\)\].*/\1/p'; }
json_cap() { sed -n 's/.*"recipe":{[^}]*"cap":\([0-9]*\).*/\1/p'; }
# The text a value holds in the settings key.
stored() { wine reg query 'HKCU\Software\Morvek\Tickerlet' /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ    //p"; }
# A tap on the real item; it saves the slots' values in the settings key.
tap() { step wine "$build/todayhost.exe" --tap Tickerlet --snapshot "$(winepath -w "$scratch/$1.png")"; }

# 1. check names the broken rows.
"$tool" check --proxy "$proxy" --code-us AAPL >"$scratch/check-before.txt" 2>&1
[ $? -eq 1 ] || fail "check of the redesigned pages did not exit 1"
for row in 2 13 24; do
  grep -Eq "^row +$row .* broken " "$scratch/check-before.txt" || fail "check does not name row $row broken"
done

# A registry file's text: a UTF-16 one (anchors of parts are written so) as UTF-8.
reg_text() {
  if [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = fffe ]; then iconv -f UTF-16LE -t UTF-8 "$1"; else cat "$1"; fi
}

# 2. Row by row: the page saved, the planted numbers, find's recipe as a registry file.
# mend ROW CODE [ADDRESS]: writes $scratch/rowROW.reg; sets planted_value, planted_change.
differs=0
mend() {
  local row=$1 code=$2 address=${3:-} planted builtin cap
  local fetch_args=(--row "$row" --proxy "$proxy" --save "$scratch/page$row.html")
  [ -n "$code" ] && fetch_args+=(--code "$code")
  [ -n "$address" ] && fetch_args+=(--address "$address" --cacert "$scratch/certs/ca.pem")
  "$tool" fetch "${fetch_args[@]}" >"$scratch/fetch$row.txt" 2>&1
  [ $? -le 1 ] || { fail "fetch of row $row failed"; cat "$scratch/fetch$row.txt"; }
  planted=$("$quote_server" --planted "$row" ${code:+--code "$code"} --minute $minute --redesign)
  builtin=$("$tool" explain --row "$row" --json "$scratch/page$row.html")
  cap=$(echo "$builtin" | json_cap)
  planted_value=$(echo "$planted" | json_text value)
  planted_change=$(echo "$planted" | json_text change)
  planted_value=${planted_value:0:$cap} planted_change=${planted_change:0:$cap}
  local find_args=(find --value "$planted_value" --mend "$row")
  [ -n "$planted_change" ] && find_args+=(--change "$planted_change")
  [ -n "$address" ] && find_args+=(--address "$address")
  if ! "$tool" "${find_args[@]}" "$scratch/page$row.html" >"$scratch/row$row.reg" 2>"$scratch/find$row.err"; then
    fail "find found no recipe for row $row"
    cat "$scratch/find$row.err"
    return
  fi
  local mended builtin_ordinals
  mended=$(reg_text "$scratch/row$row.reg" | tr -d '\r' | sed -n "s/^\"SourceOrdinals$row\"=\"\(.*\)\"$/\1/p")
  builtin_ordinals=$(echo "$builtin" | json_ordinals)
  [ -n "$mended" ] || fail "row $row's file holds no ordinals"
  [ "${mended#*,}" != "${builtin_ordinals#*,}" ] && differs=$((differs + 1))
  echo "row $row: built in $builtin_ordinals, mended $mended (cap $cap): $planted_value ${planted_change:+/ $planted_change}"
  step wine reg import "$(winepath -w "$scratch/row$row.reg")"
}
# expect_slot SLOT VALUE [CHANGE]: what the last tap left in slot SLOT; an override's
# cut goes into the slot without the whitespace it may end with.
expect_slot() {
  local value change want=${3:-}
  value=$(stored "Value$1")
  [ "$value" = "$2" ] || fail "slot $1 shows \"$value\", not the planted \"$2\""
  if [ $# -ge 3 ]; then
    while [ "${want% }" != "$want" ]; do want=${want% }; done
    change=$(stored "Diff$1")
    [ "$change" = "$want" ] || fail "slot $1's change is \"$change\", not the planted \"$want\""
  fi
}

# The settings: an index, a rate and a stock (widest column, cap 9) with old texts.
cat >"$scratch/settings.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Morvek\Tickerlet]
"Size"=dword:00000004
"Key1"=dword:0000000d
"Key2"=dword:00000018
"Key3"=dword:00000002
"Http2"="AAPL"
"Title2"="Apple"
"Width2"=dword:00000001
"Column2"=dword:00000003
"Value0"="old"
"Diff0"="old"
"Value1"="old"
"Value2"="old"
"Diff2"="old"
REG
step wine reg import "$(winepath -w "$scratch/settings.reg")"

mend 13 ""; value13=$planted_value change13=$planted_change
mend 24 ""; value24=$planted_value
mend 2 AAPL; value2=$planted_value change2=$planted_change
[ $differs -ge 1 ] || fail "no mended recipe differs from the built-in in more than its anchor"

# 3. A tap shows the planted numbers; check with the files says the rows are whole.
tap after-mend
expect_slot 0 "$value13" "$change13"
expect_slot 1 "$value24"
expect_slot 2 "$value2" "$change2"
"$tool" check --proxy "$proxy" --code-us AAPL --overrides "$scratch/row13.reg" --overrides "$scratch/row24.reg" \
  --overrides "$scratch/row2.reg" >"$scratch/check-after.txt" 2>&1
for row in 2 13 24; do
  grep -Eq "^row +$row .* whole .*\(overridden" "$scratch/check-after.txt" || fail "check --overrides does not report row $row whole"
done

# 4. An https address of the user's choosing, on the TLS listener, through the tunnel.
https_address="https://localhost:$tls_port/investor/market/leading.asp?"
mend 4 "" "$https_address"; value4=$planted_value change4=$planted_change
grep -q "\"SourceAddress4\"=\"$https_address\"" "$scratch/row4.reg" || fail "row 4's file does not hold the https address"
step wine reg add 'HKCU\Software\Morvek\Tickerlet' /v Key4 /t REG_DWORD /d 4 /f
tunnels=$(grep -c "CONNECT localhost:$tls_port" "$scratch/tinyproxy/log")
tap after-https
expect_slot 3 "$value4" "$change4"
expect_slot 0 "$value13" "$change13"
"$tool" check --proxy "$proxy" --cacert "$scratch/certs/ca.pem" --overrides "$scratch/row4.reg" >"$scratch/check-https.txt" 2>&1
grep -Eq "^row +4 .* whole .*\(overridden" "$scratch/check-https.txt" || fail "check --overrides does not report the https row whole"
[ "$(grep -c "CONNECT localhost:$tls_port" "$scratch/tinyproxy/log")" -gt "$tunnels" ] ||
  fail "the plug-in's https request did not go through the tunnel"

if [ $failures -ne 0 ]; then
  echo "mend_loop_test.sh: $failures failed (files in $scratch)"
  exit 1
fi
echo "mend_loop_test.sh: passed"
