#!/usr/bin/env bash
# The release zip as a desktop Windows user takes it. scripts/package makes it from this
# build tree; the test checks what it holds (the five files, the programs stripped, the
# text files with CRLF line ends, the version in its name), unpacks it, and in a fresh
# Wine prefix (scripts/prepare-prefix) that it removes afterwards, under one Xvfb: the zip's
# todayhost.exe registers the zip's tickerlet.dll, the zip's sample configuration is
# imported, the Connection Manager entries name the test's quote-server as the proxy,
# and a tap downloads the quotes. The settings key must then hold the numbers the server
# planted for each slot of the sample, and the snapshot be of the default 240x320 screen.
# Then the mend loop of README.txt with the zip's tickerlet-recipe.exe, against a second
# quote-server whose pages are all redesigned: check names row 13 broken, fetch saves its
# page, find --mend writes the registry file, reg import imports it, and a tap must bring
# row 13's slot the number planted on the redesigned page. The tool downloads as the
# plug-in does, through the Connection Manager's entries that todayhost.exe --proxy
# writes, while the system's Internet settings name the first server (--system-proxy);
# README.txt's example of a recipe in Command Prompt's quotes, typed at cmd.exe's prompt,
# writes its anchor; todayhost.exe --no-proxy leaves no Connection Manager key behind.
# Last, README.txt's removal steps from a folder C:\Tickerlet: the About page's Uninstall
# button, pressed as a person would, takes the grid off the running screen, and after the
# steps no key, entry or file of Tickerlet's stays.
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
  "$source_dir/server/stop-background" "$scratch/redesigned" >/dev/null 2>&1 || true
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
[ "$listing" = "README.txt sample-settings.reg tickerlet-recipe.exe tickerlet.dll todayhost.exe " ] ||
  fail "the zip holds: $listing"
files=$scratch/unzipped
unzip -q "$zip" -d "$files" || { echo "FAIL: the zip does not unpack"; exit 1; }
for program in tickerlet.dll todayhost.exe tickerlet-recipe.exe; do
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
  'todayhost.exe --options Tickerlet' 'todayhost.exe --unregister Tickerlet' '--all-users' \
  'tickerlet-recipe.exe check' 'tickerlet-recipe.exe fetch --row 13 --save page.html' '--mend 13 page.html > mend.reg' \
  'tickerlet-recipe.exe check --overrides mend.reg' 'reg import mend.reg' 'todayhost.exe --proxy proxy.example.com:8080' \
  'todayhost.exe --no-proxy' '--system-proxy' 'mend --row 13 --kind text --anchor "id=\"last\">" --ordinals 1 --cap 8 > mend.reg' \
  'todayhost.exe --list' 'reg delete HKCU\Software\Morvek\Tickerlet /f'; do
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
step wine todayhost.exe --proxy "$RELEASE_PROXY"
step wine todayhost.exe --tap Tickerlet --snapshot "$(winepath -w "$RELEASE_SCRATCH/after-tap.png")"
cp "$RELEASE_SCRATCH/step.log" "$RELEASE_SCRATCH/tap.txt"
wine todayhost.exe --list </dev/null >"$RELEASE_SCRATCH/items.txt" 2>/dev/null
wine reg query 'HKCU\Software\Microsoft\Today\Items\Tickerlet' </dev/null >"$RELEASE_SCRATCH/user-entry.txt" 2>&1
wine reg query 'HKCU\Software\Morvek\Tickerlet' </dev/null >"$RELEASE_SCRATCH/settings.txt" 2>/dev/null
wineserver -k
exit 0
STEPS
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$wine_steps" </dev/null || { echo "FAIL: the Wine steps failed"; exit 1; }

# 4. The mend loop with the zip's tool, as README.txt gives it, on the redesigned pages:
# the tool and the plug-in through the same server, the proxy of the Connection Manager's
# entries; the system's settings name the first one.
redesign_port=$("$source_dir/server/run-in-background" --server "$quote_server" "$scratch/redesigned" --minute $minute \
  --redesign) || { echo "FAIL: the redesigned quote-server did not start"; exit 1; }
mkdir -p "$scratch/mend"
export RELEASE_REDESIGN=127.0.0.1:$redesign_port RELEASE_QUOTE_SERVER=$quote_server RELEASE_MINUTE=$minute
read -r -d '' mend_steps <<'STEPS'
step() {
  "$@" </dev/null >"$RELEASE_SCRATCH/step.log" 2>&1 || { cat "$RELEASE_SCRATCH/step.log"; echo "FAIL: $*"; exit 1; }
}
. "$RELEASE_SOURCE/scripts/lib.sh"
cd "$RELEASE_SCRATCH/mend"
tool() { wine "$RELEASE_FILES/tickerlet-recipe.exe" "$@" </dev/null; }
json_text() { sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p"; }
step wine "$RELEASE_FILES/todayhost.exe" --proxy "$RELEASE_REDESIGN"
internet='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
step wine reg add "$internet" /v ProxyServer /d "$RELEASE_PROXY" /f
step wine reg add "$internet" /v ProxyEnable /t REG_DWORD /d 1 /f
tool check >check-before.txt 2>&1
echo $? >check-before.status
tool check --system-proxy >check-system.txt 2>&1
echo $? >check-system.status
step wine reg add "$internet" /v ProxyEnable /t REG_DWORD /d 0 /f
tool fetch --row 13 --save page.html >fetch.txt 2>&1
cap=$(tool explain --row 13 --json page.html | sed -n 's/.*"recipe":{[^}]*"cap":\([0-9]*\).*/\1/p')
planted=$("$RELEASE_QUOTE_SERVER" --planted 13 --minute "$RELEASE_MINUTE" --redesign)
value=$(echo "$planted" | json_text value) change=$(echo "$planted" | json_text change)
value=${value:0:$cap} change=${change:0:$cap}
echo "$value" >value.txt
echo "$change" >change.txt
# As README.txt gives it, in cmd.exe: its redirection writes the file.
wine cmd /c "$(winepath -w "$RELEASE_FILES/tickerlet-recipe.exe") find --value $value --change $change --mend 13 page.html > mend.reg" \
  </dev/null 2>find.err
tool check --overrides mend.reg >check-after.txt 2>&1
# README.txt's recipe in Command Prompt's quotes, as typed at its prompt.
typed=$(tr -d '\r' <"$RELEASE_FILES/README.txt" | sed -n 's/^ *tickerlet-recipe\.exe \(mend .*--anchor .*\) > mend\.reg$/\1/p')
printf '%s > example.reg\r\n' "$(winepath -w "$RELEASE_FILES/tickerlet-recipe.exe") $typed" | wine cmd >/dev/null 2>&1
step wine reg import mend.reg
# The redesigned pages hold the same numbers: the slot's texts from the first tap go.
step wine reg add 'HKCU\Software\Morvek\Tickerlet' /v Value5 /d old /f
step wine reg add 'HKCU\Software\Morvek\Tickerlet' /v Diff5 /d old /f
step wine "$RELEASE_FILES/todayhost.exe" --tap Tickerlet --snapshot "$(winepath -w "$RELEASE_SCRATCH/after-mend.png")"
cp "$RELEASE_SCRATCH/step.log" "$RELEASE_SCRATCH/tap-mended.txt"
wine reg query 'HKCU\Software\Morvek\Tickerlet' </dev/null >"$RELEASE_SCRATCH/settings-mended.txt" 2>/dev/null
wine "$RELEASE_FILES/todayhost.exe" --no-proxy </dev/null >no-proxy.txt 2>&1
wine reg query 'HKLM\Software\Microsoft\ConnMgr' </dev/null >conn-mgr.txt 2>&1
echo $? >conn-mgr.status
wineserver -k
exit 0
STEPS
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$mend_steps" </dev/null || { echo "FAIL: the mend steps failed"; exit 1; }

# 5. The item is the zip's DLL, and the tap brought each slot the planted numbers.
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
# What the tap said of it: every slot renewed with a number.
tap_said() { tr -d '\r' <"$1" | sed -n 's/^todayhost: tap //p'; }
[ "$(tap_said "$scratch/tap.txt")" = "Tickerlet: 10 of 10 renewed" ] ||
  fail "the tap said \"$(tap_said "$scratch/tap.txt")\", not that it renewed all 10 slots"

# 6. The mend loop: row 13 broken on the redesigned page, whole with the file, and after
# the import and a tap its slot (the sample's sixth, Value5) holds the planted number.
mend=$scratch/mend
[ "$(cat "$mend/check-before.status")" = 1 ] || fail "check of the redesigned pages did not exit 1: $(cat "$mend/check-before.txt")"
grep -Eq '^row 13 .* broken ' "$mend/check-before.txt" || fail "check does not name row 13 broken"
head -1 "$mend/check-before.txt" | grep -qxF "connection: through the proxy $RELEASE_REDESIGN, as the plug-in: this machine's Connection Manager entries" ||
  fail "check does not say it went through the Connection Manager's proxy: $(head -1 "$mend/check-before.txt")"
# Through the system's proxy, the first server's pages: every row whole.
[ "$(cat "$mend/check-system.status")" = 0 ] && grep -qx '45 rows: 45 whole, 0 broken, 0 failed' "$mend/check-system.txt" &&
  head -1 "$mend/check-system.txt" | grep -qxF "connection: through the proxy $RELEASE_PROXY of the system's Internet settings (--system-proxy)" ||
  fail "check --system-proxy did not go through the system's proxy: $(head -1 "$mend/check-system.txt"); $(tail -1 "$mend/check-system.txt")"
grep -qF '"SourceAnchor13"="id=\"last\">"' "$mend/example.reg" 2>/dev/null ||
  fail "README.txt's recipe typed at cmd.exe's prompt does not write its anchor: $(cat "$mend/example.reg" 2>&1)"
grep -qF "removed the Connection Manager's proxy entries" "$mend/no-proxy.txt" && [ "$(cat "$mend/conn-mgr.status")" = 1 ] ||
  fail "todayhost.exe --no-proxy left the Connection Manager's keys: $(cat "$mend/no-proxy.txt" "$mend/conn-mgr.txt")"
grep -q '^"SourceOrdinals13"="' "$mend/mend.reg" || fail "find --mend wrote no override of row 13: $(cat "$mend/find.err")"
[ "$(grep -c $'\r$' "$mend/mend.reg")" -eq "$(wc -l <"$mend/mend.reg")" ] && ! grep -q $'\r\r' "$mend/mend.reg" ||
  fail "mend.reg's lines do not end in one CRLF each"
grep -Eq '^row 13 .* whole .*\(overridden' "$mend/check-after.txt" || fail "check --overrides does not call row 13 whole"
mended() { tr -d '\r' <"$scratch/settings-mended.txt" | sed -n "s/^    $1    REG_SZ    //p"; }
[ -n "$(cat "$mend/value.txt")" ] && [ "$(mended Value5)" = "$(cat "$mend/value.txt")" ] ||
  fail "after the mend, row 13's slot holds \"$(mended Value5)\", not the planted \"$(cat "$mend/value.txt")\""
[ "$(mended Diff5)" = "$(cat "$mend/change.txt")" ] ||
  fail "after the mend, row 13's change is \"$(mended Diff5)\", not the planted \"$(cat "$mend/change.txt")\""
# On the redesigned pages the eight rows neither mended nor lucky (row 44 cuts a "1") show
# texts that are no numbers, and the tap says so.
expected="Tickerlet: 10 of 10 renewed, 8 of them not numbers: their recipes no longer fit (tickerlet-recipe check)"
[ "$(tap_said "$scratch/tap-mended.txt")" = "$expected" ] ||
  fail "after the mend the tap said \"$(tap_said "$scratch/tap-mended.txt")\", not \"$expected\""

# 7. The snapshot: a PNG of the default screen, 240 by 320.
png=$scratch/after-tap.png
if [ ! -s "$png" ]; then
  fail "no snapshot after the tap"
else
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "the snapshot is no PNG"
  [ "$((16#${header:32:8}))x$((16#${header:40:8}))" = 240x320 ] ||
    fail "the snapshot is $((16#${header:32:8}))x$((16#${header:40:8})), not 240x320"
fi

# 8. Removal as README.txt gives it. The zip's files in a folder C:\Tickerlet of the
# prefix, registered there for the user and for all users, the screen running; Wine's
# null display driver now, so that press_uninstall (a person at the options dialog, in a
# process of its own) shares the screen's desktop. The options open, Uninstall, OK twice:
# the grid has left the screen (a later tap is refused), and neither the settings key
# nor an item entry is there or comes back. Then README.txt's remaining steps (the list
# names no Tickerlet, the screen closed, the folder deleted): no file that the steps
# wrote stays in the prefix's drive C:, and nothing in its registry names Tickerlet.
"$source_dir/scripts/prepare-prefix" --null-driver "$WINEPREFIX" >"$scratch/step.log" 2>&1 ||
  { cat "$scratch/step.log"; fail "the prefix did not take the null display driver"; }
removal=$scratch/removal
mkdir -p "$removal"
touch "$removal/marker"
folder=$WINEPREFIX/drive_c/Tickerlet
mkdir -p "$folder" && cp "$files"/* "$folder"/
here() { (cd "$folder" && wine "$@" </dev/null >"$removal/$1.out" 2>&1); }
here todayhost.exe --register 'C:\Tickerlet\tickerlet.dll' &&
  here todayhost.exe --register 'C:\Tickerlet\tickerlet.dll' --all-users &&
  here reg import sample-settings.reg || fail "installing into C:\Tickerlet failed: $(cat "$removal"/*.out)"
(cd "$folder" && exec wine todayhost.exe </dev/null >"$removal/screen.log" 2>&1) &
screen_pid=$!
for _ in $(seq 300); do
  (cd "$folder" && wine todayhost.exe --snapshot 'C:\probe.png' </dev/null >"$removal/probe.log" 2>&1)
  grep -q 'runs in this prefix already' "$removal/probe.log" && break
  sleep 0.1
done
rm -f "$WINEPREFIX/drive_c/probe.png"
(cd "$folder" && wine todayhost.exe --options Tickerlet </dev/null >"$removal/options.log" 2>&1) ||
  fail "the running screen did not open the options: $(cat "$removal/options.log")"
wine "$build/press_uninstall.exe" </dev/null >"$removal/pressed.txt" 2>&1 ||
  fail "the Uninstall button was not pressed through: $(cat "$removal/pressed.txt")"
grep -qx 'Uninstall: Do you want to delete Tickerlet information?' <(tr -d '\r' <"$removal/pressed.txt") &&
  grep -qx 'Info: Information was deleted. Please do Settings-System-Remove Programs-Remove Morvek Tickerlet.' \
    <(tr -d '\r' <"$removal/pressed.txt") || fail "the uninstall's messages: $(cat "$removal/pressed.txt")"
(cd "$folder" && wine todayhost.exe --tap Tickerlet </dev/null >"$removal/tap.log" 2>&1) &&
  fail "a tap after the uninstall reached the item"
grep -qF "no item named 'Tickerlet' is on the screen" "$removal/tap.log" ||
  fail "the grid did not leave the screen: $(cat "$removal/tap.log")"
# What a key holds: nothing when it is gone.
key() { wine reg query "$1" </dev/null >"$removal/key.txt" 2>/dev/null && echo "is there" || echo "is gone"; }
for gone in 'HKCU\Software\Morvek\Tickerlet' 'HKCU\Software\Microsoft\Today\Items\Tickerlet' \
  'HKLM\Software\Microsoft\Today\Items\Tickerlet'; do
  [ "$(key "$gone")" = "is gone" ] || fail "after the uninstall $gone is there: $(cat "$removal/key.txt")"
done
wine "$folder/todayhost.exe" --list </dev/null >"$removal/list.txt" 2>&1
grep -q Tickerlet "$removal/list.txt" && fail "todayhost --list names Tickerlet after the uninstall: $(cat "$removal/list.txt")"
# Closing the screen ends the prefix's programs; the registry then reaches its files.
kill "$screen_pid" 2>/dev/null
wineserver -k
wait "$screen_pid" 2>/dev/null
wineserver -w
rm -r "$folder"
left=$(find "$WINEPREFIX/drive_c" -newer "$removal/marker" -type f)
[ -z "$left" ] || fail "files stay after the removal: $left"
named=$(grep -il tickerlet "$WINEPREFIX"/*.reg)
[ -z "$named" ] || fail "the registry still names Tickerlet: $(grep -ih tickerlet "$WINEPREFIX"/*.reg | head -20)"

if [ $failures -ne 0 ]; then
  echo "release_test.sh: $failures failed (files in $scratch)"
  exit 1
fi
echo "release_test.sh: passed ($(du -h "$zip" | cut -f1) zip)"
