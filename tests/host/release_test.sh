#!/usr/bin/env bash
# The release zip as a desktop Windows user takes it. scripts/package makes it from this
# build tree; the test checks what it holds (the four files, the programs stripped, the
# text files with CRLF line ends, the version in its name), unpacks it, and in a fresh
# Wine prefix (scripts/prepare-prefix) that it removes afterwards, under one Xvfb: the zip's
# todayhost.exe registers the zip's tickerlet.dll, the zip's sample configuration is
# imported, the Connection Manager entries name the test's quote-server as the proxy,
# and a tap downloads the quotes. The settings key must then hold the numbers the server
# planted for each slot of the sample, and the snapshot be of the default 240x320 screen.
#
#   tests/host/release_test.sh BUILD_DIR QUOTE_SERVER
set -u
if [ $# -ne 2 ]; then
  echo "usage: release_test.sh BUILD_DIR QUOTE_SERVER" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
quote_server=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$build/release-test
. "$source_dir/scripts/lib.sh"
wine_env "$scratch/prefix"
unset DISPLAY
minute=29000000

# A prefix left by a run that was killed goes first, with its wineserver.
remove_prefix
rm -rf "$scratch"
mkdir -p "$scratch"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  "$source_dir/server/stop-background" "$scratch/quotes" >/dev/null 2>&1 || true
  remove_prefix
  [ $failures -ne 0 ] || rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 1' INT TERM

# 1. The zip, named by the project's version.
version=$(sed -n 's/^project(tickerlet VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
if ! zip=$("$source_dir/scripts/package" --from "$build" --dist "$scratch/dist" 2>"$scratch/package.log"); then
  cat "$scratch/package.log"
  echo "FAIL: scripts/package failed"
  exit 1
fi
[ "$zip" = "$scratch/dist/tickerlet-$version-win64.zip" ] || fail "package printed \"$zip\", not the zip of version $version"
[ -f "$scratch/dist/tickerlet-$version-win64.zip" ] || { echo "FAIL: no zip"; exit 1; }
zip=$scratch/dist/tickerlet-$version-win64.zip

# 2. What it holds.
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listing" = "README.txt sample-settings.reg tickerlet.dll todayhost.exe " ] || fail "the zip holds: $listing"
files=$scratch/unzipped
unzip -q "$zip" -d "$files" || { echo "FAIL: the zip does not unpack"; exit 1; }
for program in tickerlet.dll todayhost.exe; do
  x86_64-w64-mingw32-objdump -h "$files/$program" | grep -q ' \.debug_' && fail "$program keeps debug sections"
  x86_64-w64-mingw32-nm "$files/$program" 2>&1 | grep -q ': no symbols$' || fail "$program keeps its symbol table"
done
for text in README.txt sample-settings.reg; do
  lines=$(wc -l <"$files/$text")
  [ "$lines" -gt 0 ] && [ "$(grep -c $'\r$' "$files/$text")" -eq "$lines" ] &&
    [ "$(tail -c 2 "$files/$text" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$text has lines without CRLF"
done
tr -d '\r' <"$files/sample-settings.reg" | cmp -s - "$source_dir/scripts/sample-settings.reg" ||
  fail "the zip's sample-settings.reg is not the sample configuration"
grep -q "^Tickerlet $version for desktop Windows" "$files/README.txt" || fail "README.txt does not name version $version"
grep -q '@VERSION@' "$files/README.txt" && fail "README.txt keeps a @VERSION@"
# The commands it tells the user are the ones this test runs.
for command in 'todayhost.exe --register C:\Tickerlet\tickerlet.dll' 'reg import sample-settings.reg' \
  'todayhost.exe --options Tickerlet' 'todayhost.exe --unregister Tickerlet' 'tickerlet-recipe' '--all-users'; do
  grep -qF -- "$command" "$files/README.txt" || fail "README.txt does not say \"$command\""
done
grep -qi 'Command Prompt as administrator' "$files/README.txt" &&
  fail "README.txt still asks for an administrator's Command Prompt for a step"

# 3. The proxy, and every Wine step in the fresh prefix under one Xvfb.
proxy_port=$("$source_dir/server/run-in-background" --server "$quote_server" "$scratch/quotes" --minute $minute) ||
  { echo "FAIL: quote-server did not start"; exit 1; }
export RELEASE_FILES=$files RELEASE_SCRATCH=$scratch RELEASE_SOURCE=$source_dir RELEASE_PROXY=127.0.0.1:$proxy_port
read -r -d '' wine_steps <<'STEPS'
step() {
  "$@" </dev/null >"$RELEASE_SCRATCH/step.log" 2>&1 || { cat "$RELEASE_SCRATCH/step.log"; echo "FAIL: $*"; exit 1; }
}
. "$RELEASE_SOURCE/scripts/lib.sh"
step "$RELEASE_SOURCE/scripts/prepare-prefix" "$WINEPREFIX"
cd "$RELEASE_FILES"
step register_and_import todayhost.exe "$RELEASE_FILES/tickerlet.dll" "$RELEASE_FILES/sample-settings.reg"
step use_proxy "$RELEASE_PROXY"
step wine todayhost.exe --tap Tickerlet --snapshot "$(winepath -w "$RELEASE_SCRATCH/after-tap.png")"
wine todayhost.exe --list </dev/null >"$RELEASE_SCRATCH/items.txt" 2>/dev/null
wine reg query 'HKCU\Software\Microsoft\Today\Items\Tickerlet' </dev/null >"$RELEASE_SCRATCH/user-entry.txt" 2>&1
wine reg query 'HKCU\Software\Morvek\Tickerlet' </dev/null >"$RELEASE_SCRATCH/settings.txt" 2>/dev/null
wineserver -k
exit 0
STEPS
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$wine_steps" </dev/null || { echo "FAIL: the Wine steps failed"; exit 1; }

# 4. The item is the zip's DLL, and the tap brought each slot the planted numbers.
dll="Z:${files//\//\\}\\tickerlet.dll"  # the unpacked DLL as Wine's drive Z: names it
[ "$(tr -d '\r' <"$scratch/items.txt" | awk -F'\t' '$1 == "Tickerlet" { print $2 }')" = "$dll" ] ||
  fail "the item entry does not name the zip's DLL $dll: $(cat "$scratch/items.txt")"
grep -qF "$dll" "$scratch/user-entry.txt" ||
  fail "the item entry is not the current user's: $(cat "$scratch/user-entry.txt")"
stored() { tr -d '\r' <"$scratch/settings.txt" | sed -n "s/^    $1    REG_SZ    //p"; }
json_text() { sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p"; }
sample=$(tr -d '\r' <"$files/sample-settings.reg")
slots=0
for slot in 0 1 2 3 4 5 6 7 8 9; do
  row=$(echo "$sample" | sed -n "s/^\"Key$((slot + 1))\"=dword:\([0-9a-f]*\)$/\1/p")
  [ -n "$row" ] || continue
  row=$((16#$row))
  code=$(echo "$sample" | sed -n "s/^\"Http$slot\"=\"\(.*\)\"$/\1/p")
  planted=$("$quote_server" --planted "$row" ${code:+--code "$code"} --minute $minute)
  value=$(echo "$planted" | json_text value) change=$(echo "$planted" | json_text change)
  [ "$(stored "Value$slot")" = "$value" ] ||
    fail "slot $slot (row $row${code:+ $code}) holds \"$(stored "Value$slot")\", not the planted \"$value\""
  if [ -n "$change" ]; then
    [ "$(stored "Diff$slot")" = "$change" ] ||
      fail "slot $slot (row $row) has the change \"$(stored "Diff$slot")\", not the planted \"$change\""
  fi
  slots=$((slots + 1))
done
[ $slots -eq 10 ] || fail "the sample configuration has $slots slots, not 10"

# 5. The snapshot: a PNG of the default screen, 240 by 320.
png=$scratch/after-tap.png
if [ ! -s "$png" ]; then
  fail "no snapshot after the tap"
else
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "the snapshot is no PNG"
  [ "$((16#${header:32:8}))x$((16#${header:40:8}))" = 240x320 ] ||
    fail "the snapshot is $((16#${header:32:8}))x$((16#${header:40:8})), not 240x320"
fi

if [ $failures -ne 0 ]; then
  echo "release_test.sh: $failures failed (files in $scratch)"
  exit 1
fi
echo "release_test.sh: passed ($(du -h "$zip" | cut -f1) zip)"
