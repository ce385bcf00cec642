#!/usr/bin/env bash
# The mend loop on pages of today's shapes, for every catalogue row: quote-server serves
# each page in its modern layout (numbers in spans, attributes and script JSON, some
# across a 100000-byte boundary, tables only after them); tickerlet-recipe fetches it,
# find proposes a text recipe for the planted value (and change) and writes it; reg
# import takes the 45 files; four taps of ten slots on the real item (tickerlet.dll in
# todayhost.exe) must leave exactly the planted numbers, cut at each row's cap, in the
# settings key. Then the same files on each later release of those pages (quote-server
# --modern-version 2 to 5: attributes reordered, indentation, re-hashed classes, a hidden
# block of yesterday's numbers, reordered lists, a short key that changes its meaning,
# escaped JSON, numbers gone): every text a tap leaves is that release's planted number
# or the text the slot held before (the recipe failed closed), never another number; a
# row whose number is gone keeps both. Runs in a fresh prefix that the test removes.
#
#   tests/host/modern_mend_test.sh BUILD_DIR NATIVE_BUILD_DIR
set -u
if [ $# -ne 2 ]; then
  echo "usage: modern_mend_test.sh BUILD_DIR NATIVE_BUILD_DIR" >&2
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
scratch=$build/modern-mend
rm -rf "$scratch"
mkdir -p "$scratch"
. "$source_dir/scripts/lib.sh"
wine_env "$scratch/prefix"
minute=29000000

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

# quote-server in its modern mode is both the sites and the HTTP proxy.
port=$("$source_dir/server/run-in-background" --server "$quote_server" "$scratch/quotes" --minute $minute --modern) ||
  { echo "FAIL: quote-server did not start"; exit 1; }
proxy=127.0.0.1:$port
step wineboot -i
step wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
wineserver -w
step register_and_import "$build/todayhost.exe" "$build/tickerlet.dll"
step use_proxy "$proxy"

json_text() { sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p"; }
json_cap() { sed -n 's/.*"recipe":{[^}]*"cap":\([0-9]*\).*/\1/p'; }
# The first N characters of a UTF-8 text.
first_chars() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-32LE | head -c $(($2 * 4)) | iconv -f UTF-32LE -t UTF-8; }
code_of() { case $1 in 1) echo 6758 ;; 2) echo AAPL ;; 3) echo BMW ;; *) echo "" ;; esac; }

# 1. Each row: the page as the plug-in downloads it, the planted numbers, find's recipe.
declare -A want_value want_change caps
for row in $(seq 1 45); do
  code=$(code_of "$row")
  "$tool" fetch --row "$row" ${code:+--code "$code"} --proxy "$proxy" --save "$scratch/page$row.html" >/dev/null 2>&1
  [ $? -le 1 ] || { fail "fetch of row $row failed"; continue; }
  planted=$("$quote_server" --planted "$row" ${code:+--code "$code"} --minute $minute --modern)
  cap=9
  [ "$row" -le 3 ] || cap=$("$tool" explain --row "$row" --json "$scratch/page$row.html" | json_cap)
  value=$(first_chars "$(echo "$planted" | json_text value)" "$cap")
  change=$(first_chars "$(echo "$planted" | json_text change)" "$cap")
  # The slot holds the number without the whitespace a cut may end with.
  kept_change=$change
  while [ "${kept_change% }" != "$kept_change" ]; do kept_change=${kept_change% }; done
  want_value[$row]=$value want_change[$row]=$kept_change caps[$row]=$cap
  args=(find --value "$value" --mend "$row")
  [ "$row" -gt 17 ] || args+=(--change "$change")
  if ! "$tool" "${args[@]}" "$scratch/page$row.html" >"$scratch/row$row.reg" 2>"$scratch/find$row.err"; then
    fail "find proposed nothing for row $row ($value${change:+ / $change})"
    cat "$scratch/find$row.err"
    continue
  fi
  iconv -f UTF-16LE -t UTF-8 "$scratch/row$row.reg" 2>/dev/null | grep -q "\"SourceKind$row\"=\"text\"" ||
    grep -q "\"SourceKind$row\"=\"text\"" "$scratch/row$row.reg" || fail "row $row's best recipe is not a text recipe"
  step wine reg import "$(winepath -w "$scratch/row$row.reg")"
done

# reg import stores an anchor of parts as the REG_MULTI_SZ the file's hex(7) spells: row
# 2's value anchor, parts and all (each part on a line of its own in reg query's output
# is Wine's way; the test reads the value back through reg export instead).
rm -f "$scratch/key.reg"
step wine reg export 'HKCU\Software\Morvek\Tickerlet' "$(winepath -w "$scratch/key.reg")" /y
written=$(iconv -f UTF-16LE -t UTF-8 "$scratch/row2.reg" 2>/dev/null | tr -d '\r' | sed -n '/^"SourceAnchor2"=/,/[^\\]$/p' | tr -d ' \n\\')
exported=$(iconv -f UTF-16LE -t UTF-8 "$scratch/key.reg" | tr -d '\r' | sed -n '/^"SourceAnchor2"=/,/[^\\]$/p' | tr -d ' \n\\')
case $written in
  *'=hex(7):'*) [ "$written" = "$exported" ] || fail "row 2's anchor of parts: the file says $written, the key holds $exported" ;;
  *) fail "row 2's best recipe is not an anchor of parts: $written" ;;
esac

# 2. Taps of ten slots at a time; the settings key then holds what each slot shows.
stored() { iconv -f UTF-16LE -t UTF-8 "$scratch/key.reg" | tr -d '\r' | sed -n "s/^\"$1\"=\"\(.*\)\"$/\1/p"; }
rows=($(seq 1 45))
# taps RELEASE: every row's slot starts as "old"; after the taps each text is that
# release's planted number, or on a later release "old" (failed closed) too.
taps() {
local release=$1 first
for ((first = 0; first < ${#rows[@]}; first += 10)); do
  batch=("${rows[@]:first:10}")
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]\r\n'
    for slot in $(seq 0 9); do
      row=${batch[slot]:-0}
      printf '"Key%d"=dword:%08x\r\n"Value%d"="old"\r\n"Diff%d"="old"\r\n' $((slot + 1)) "$row" "$slot" "$slot"
      [ "$row" -ge 1 ] && [ "$row" -le 3 ] && printf '"Http%d"="%s"\r\n"Column%d"=dword:00000003\r\n' "$slot" "$(code_of "$row")" "$slot"
    done
  } >"$scratch/slots.reg"
  step wine reg import "$(winepath -w "$scratch/slots.reg")"
  step wine "$build/todayhost.exe" --tap Tickerlet --snapshot "$(winepath -w "$scratch/tap$release-$first.png")"
  rm -f "$scratch/key.reg"
  step wine reg export 'HKCU\Software\Morvek\Tickerlet' "$(winepath -w "$scratch/key.reg")" /y
  for slot in "${!batch[@]}"; do
    row=${batch[slot]}
    local value change kept=0
    value=$(stored "Value$slot")
    change=$(stored "Diff$slot")
    [ "$row" -le 17 ] || change=${want_change[$row]:-}
    if [ "$release" -eq 1 ] || [ -z "${gone[$row]:-}" ]; then
      for text in "$value" "$change"; do [ "$text" != old ] || kept=$((kept + 1)); done
      if [ "$value" != old ] && [ "$value" != "${want_value[$row]:-}" ]; then
        fail "release $release: row $row shows \"$value\", not the planted \"${want_value[$row]:-}\""
      elif [ "$row" -le 17 ] && [ "$change" != old ] && [ "$change" != "${want_change[$row]:-}" ]; then
        fail "release $release: row $row's change is \"$change\", not the planted \"${want_change[$row]:-}\""
      elif [ "$release" -eq 1 ] && [ $kept -ne 0 ]; then
        fail "release 1: row $row kept \"$value\" / \"$change\", not the planted \"${want_value[$row]:-}\" / \"${want_change[$row]:-}\""
      elif [ $kept -eq 0 ]; then
        shown=$((shown + 1))
      else
        closed=$((closed + 1))
      fi
    elif [ "$value" != old ] || { [ "$row" -le 17 ] && [ "$change" != old ]; }; then
      fail "release $release: row $row's number is gone, yet it shows \"$value\" / \"$change\""
    else
      closed=$((closed + 1))
    fi
  done
done
}
shown=0 closed=0
declare -A gone
taps 1

# 3. The later releases, one server each, with the files imported on release 1.
summary=""
for release in 2 3 4 5; do
  "$source_dir/server/stop-background" "$scratch/quotes" >/dev/null 2>&1
  port=$("$source_dir/server/run-in-background" --server "$quote_server" "$scratch/quotes" --minute $minute \
    --modern-version $release) || { echo "FAIL: quote-server (release $release) did not start"; exit 1; }
  step use_proxy "127.0.0.1:$port"
  gone=()
  for row in $(seq 1 45); do
    code=$(code_of "$row")
    planted=$("$quote_server" --planted "$row" ${code:+--code "$code"} --minute $minute --modern-version $release)
    cap=${caps[$row]}
    want_value[$row]=$(first_chars "$(echo "$planted" | json_text value)" "$cap")
    change=$(first_chars "$(echo "$planted" | json_text change)" "$cap")
    while [ "${change% }" != "$change" ]; do change=${change% }; done
    want_change[$row]=$change
    case $planted in *'"gone":true'*) gone[$row]=1 ;; esac
  done
  shown=0 closed=0
  taps $release
  summary="$summary; release $release: $shown rows show its numbers, $closed fail closed"
done

if [ $failures -ne 0 ]; then
  echo "modern_mend_test.sh: $failures failed (files in $scratch)"
  exit 1
fi
echo "modern_mend_test.sh: passed (45 rows on release 1$summary)"
