#!/usr/bin/env bash
# tickerlet-recipe.exe under Wine beside the native tickerlet-recipe, against the windows
# preset's fetch fixture: quote-server (plain, and TLS for localhost from the test CA
# that the prefix's Root store holds), its untrusted and wrong-host TLS listeners, and
# tinyproxy in front of them. For each case both tools run the same command line (the
# native one with --cacert for the test CA, which only the prefix trusts) and must exit
# alike and print the same standard output, byte for byte; where the download fails,
# standard error must say why in the words given; only the line that says how it
# connected may differ, where the native tool connects directly and the Windows one as
# the plug-in does. Then how the Windows tool connects: through the Connection Manager's
# entries (written by todayhost --proxy), the system's Internet settings with
# --system-proxy. Then the commands that read and write files, with a non-ASCII file
# name; find's recipes pasted into Command Prompt; and the options the Windows build
# refuses.
#
#   tools/recipe/tests/windows_test.sh BUILD_DIR NATIVE_TOOL
set -uf  # no globbing: the command lines hold "?"
if [ $# -ne 2 ]; then
  echo "usage: windows_test.sh BUILD_DIR NATIVE_TOOL" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
native=$2
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
tool=$build/tickerlet-recipe.exe
scratch=$build/recipe-windows-test
rm -rf "$scratch"
mkdir -p "$scratch"
for f in quotes/port quotes/tls-port quotes-untrusted/tls-port quotes-wrong-host/tls-port tinyproxy/port certs/ca.pem; do
  [ -s "$build/$f" ] || { echo "FAIL: no $build/$f: run through ctest (the fetch fixture)"; exit 1; }
done
Q=127.0.0.1:$(cat "$build/quotes/port")
T=127.0.0.1:$(cat "$build/tinyproxy/port")
TLS=localhost:$(cat "$build/quotes/tls-port")
UNTRUSTED=localhost:$(cat "$build/quotes-untrusted/tls-port")
WRONG=localhost:$(cat "$build/quotes-wrong-host/tls-port")
ca=$build/certs/ca.pem

# Wine's WinINet takes the system's proxy settings from these, where the native tool
# takes none.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# wine_tool ARGS...: the Windows tool in the build tree's prefix, in the current folder.
wine_tool() { "$source_dir/cmake/wine-run" "$tool" "$@"; }
# in_prefix PROGRAM ARGS...: a program of Wine's (reg, cmd) in the same prefix.
in_prefix() { TICKERLET_WINEPREFIX=$build/wineprefix "$source_dir/cmake/wine-run" "$@"; }
host() { "$source_dir/cmake/wine-run" "$build/todayhost.exe" "$@" </dev/null; }
internet_settings='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
# system_proxy [HOST:PORT]: the system's Internet settings name that proxy, or none.
system_proxy() {
  if [ -n "${1:-}" ]; then
    in_prefix reg add "$internet_settings" /v ProxyServer /d "$1" /f
    in_prefix reg add "$internet_settings" /v ProxyEnable /t REG_DWORD /d 1 /f
  else
    in_prefix reg add "$internet_settings" /v ProxyEnable /t REG_DWORD /d 0 /f
    in_prefix reg delete "$internet_settings" /v ProxyServer /f
  fi
} </dev/null >/dev/null 2>&1
# The prefix is shared with the other tests: no proxy of this test's outlives it.
restore() { host --no-proxy >/dev/null 2>&1; system_proxy; }
restore
trap restore EXIT
# without_connection: the output without the line that says how the tool connected
# (text) or its "connection" member (--json).
without_connection() { sed -e '/^connection: /d' -e 's/"connection":{[^}]*},//'; }
no_entries="connection: direct, as the plug-in: this machine has no Connection Manager proxy entries"

# Both tools, one command line: STATUS | WHAT STDERR SAYS (Windows; "" for nothing) | ARGS.
cases=(
  "0||check --proxy $Q"
  "0||check --json --proxy $T --code-us AAPL"
  "0||fetch --row 2 --code MSFT --proxy $T"
  "0||fetch --row 2 --proxy $T"
  "0||fetch --row 44 --json --proxy $Q"
  "0||fetch --row 17 --address https://$TLS/index.htm"
  "0||fetch --row 4 --json --address https://$TLS/investor/market/leading.asp? --proxy $T"
  "0||fetch --row 17 --address http://quotes.test/_fault/status/404/index.htm --proxy $Q"
  "6|the connection closed after |fetch --row 17 --json --address http://quotes.test/_fault/close-mid-body/index.htm --proxy $Q"
  "0||fetch --row 17 --json --address http://localhost:${Q#*:}/_fault/to-https/index.htm"
  "0||fetch --row 17 --address http://quotes.test/_fault/redirect/5/index.htm --proxy $Q"
  "6|more than 5 redirects|fetch --row 17 --address http://quotes.test/_fault/redirect/6/index.htm --proxy $Q"
  "6|more than 5 redirects|fetch --row 17 --address http://quotes.test/_fault/redirect-self/index.htm --proxy $Q"
  "6|more than 5 redirects|fetch --row 17 --address http://quotes.test/_fault/redirect-loop/index.htm --proxy $Q"
  "6|the server's certificate failed the check: |fetch --row 17 --address https://$UNTRUSTED/index.htm"
  "6|the server's certificate failed the check: it names another host name|fetch --row 17 --address https://$WRONG/index.htm"
  "6|the server's certificate failed the check: |fetch --row 17 --address https://$UNTRUSTED/index.htm --proxy $T"
  "6|timed out: |fetch --row 17 --address http://quotes.test/_fault/never-answer/index.htm --proxy $Q --timeout 1"
  "6|no connection: |fetch --row 17 --address http://127.0.0.1:1/index.htm"
)
cd "$scratch"
for c in "${cases[@]}"; do
  expect=${c%%|*} rest=${c#*|}
  says=${rest%%|*} args=${rest#*|}
  # shellcheck disable=SC2086 # the arguments hold no spaces
  wine_tool $args </dev/null >win.out 2>win.err
  win=$?
  extra=()
  [[ $args == *https://* || $args == *to-https* ]] && extra=(--cacert "$ca")
  # shellcheck disable=SC2086
  "$native" $args "${extra[@]}" </dev/null >native.out 2>native.err
  nat=$?
  [ $win -eq "$expect" ] && [ $nat -eq "$expect" ] || fail "$args: exit $win on Windows, $nat natively, not $expect: $(cat win.err)"
  if [[ $args == */_fault/redirect* ]]; then
    # The Windows build knows the first and the last request of a chain, curl each one.
    grep -qF "GET http://quotes.test/_fault/redirect" win.out || fail "$args: $(cat win.out)"
  elif [[ $args == *--proxy* ]]; then
    cmp -s win.out native.out || { fail "$args: the outputs differ"; diff native.out win.out | head -8; }
  else
    # Without --proxy the Windows tool connects as the plug-in would here: directly.
    if [[ $args == *--json* ]]; then
      grep -qF '"connection":{"from":"connection_manager","proxy":null,' win.out || fail "$args: $(cat win.out)"
    else
      grep -qxF "$no_entries (todayhost --proxy HOST:PORT writes them; --system-proxy takes the system's Internet settings instead)" \
        win.out || fail "$args does not say it connected directly: $(cat win.out)"
    fi
    cmp -s <(without_connection <win.out) <(without_connection <native.out) ||
      { fail "$args: the outputs differ"; diff native.out win.out | head -8; }
  fi
  if [ -n "$says" ]; then
    grep -qF "download failed: $says" win.err || fail "$args: stderr does not say \"$says\": $(cat win.err)"
  fi
done

# Messages: both tools refuse alike, in the same words.
messages=(
  "7|mend --row 16 --cap 99999999999999999999"
  "4|explain --ordinals 1,1,1,1,99999999999 -"
  '2|find --value $16,937,123.00 -'
)
for m in "${messages[@]}"; do
  expect=${m%%|*} args=${m#*|}
  # shellcheck disable=SC2086
  wine_tool $args </dev/null >win.out 2>win.err
  win=$?
  # shellcheck disable=SC2086
  "$native" $args </dev/null >native.out 2>native.err
  nat=$?
  [ $win -eq "$expect" ] && [ $nat -eq "$expect" ] || fail "$args: exit $win on Windows, $nat natively, not $expect"
  tr -d '\r' <win.err | cmp -s - native.err || { fail "$args: the messages differ"; diff native.err win.err | head -4; }
done

# How it connects. Each case: the proxy set up (the Connection Manager's entries of
# todayhost --proxy, their Type set to 0, the system's Internet settings), a command line
# of the Windows tool and what its first line says, and the native command line whose
# output it must match apart from that line: the same request through the same proxy.
direct=http://$Q/index.htm  # quote-server serves its pages as an origin server too
connections=(
  "entries $Q|fetch --row 44|through the proxy $Q, as the plug-in: this machine's Connection Manager entries|fetch --row 44 --proxy $Q"
  "entries $Q|check --code-us AAPL|through the proxy $Q, as the plug-in: this machine's Connection Manager entries|check --proxy $Q --code-us AAPL"
  "entries $Q|fetch --row 44 --proxy $T|through the proxy $T (--proxy)|fetch --row 44 --proxy $T"
  "type0 $Q|fetch --row 17 --address $direct|direct, as the plug-in: this machine's Connection Manager proxy entry names no proxy (its Type is 0)|fetch --row 17 --address $direct"
  "system $T|fetch --row 44 --system-proxy|through the proxy $T of the system's Internet settings (--system-proxy)|fetch --row 44 --proxy $T"
  "system $T|fetch --row 17 --address $direct|${no_entries#connection: } (todayhost --proxy HOST:PORT writes them; --system-proxy takes the system's Internet settings instead)|fetch --row 17 --address $direct"
  "none|fetch --row 17 --address $direct --system-proxy|direct: the system's Internet settings name no proxy (--system-proxy)|fetch --row 17 --address $direct"
)
for c in "${connections[@]}"; do
  IFS='|' read -r setup args says native_args <<<"$c"
  restore
  case $setup in
    entries*) host --proxy "${setup#* }" >/dev/null ;;
    type0*) host --proxy "${setup#* }" >/dev/null &&
      in_prefix reg add 'HKLM\Software\Microsoft\ConnMgr\Providers\{EF097F4C-DC4B-4c98-8FF6-AEF805DC0E8E}\HTTP-Internet' \
        /v Type /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 ;;
    system*) system_proxy "${setup#* }" ;;
  esac || fail "$setup: the proxy was not set up"
  # shellcheck disable=SC2086 # the arguments hold no spaces
  wine_tool $args </dev/null >win.out 2>win.err || fail "$setup, $args: exit $?: $(cat win.err)"
  # shellcheck disable=SC2086
  "$native" $native_args </dev/null >native.out 2>&1
  grep -qxF "connection: $says" win.out || fail "$setup, $args: the tool does not say \"connection: $says\": $(head -3 win.out)"
  cmp -s <(without_connection <win.out) <(without_connection <native.out) ||
    { fail "$setup, $args: the output differs from $native_args's"; diff native.out win.out | head -8; }
done
# --json names the same: where the proxy came from, and which.
restore
host --proxy "$Q" >/dev/null
wine_tool check --json </dev/null >win.out 2>&1
grep -qF "\"proxy\":\"$Q\",\"connection\":{\"from\":\"connection_manager\",\"proxy\":\"$Q\",\"automatic\":false," win.out ||
  fail "check --json does not name the Connection Manager's proxy: $(head -c 300 win.out)"
system_proxy "$T"
wine_tool fetch --row 44 --system-proxy --json </dev/null >win.out 2>&1
grep -qF "\"connection\":{\"from\":\"system_settings\",\"proxy\":\"$T\"," win.out ||
  fail "fetch --system-proxy --json does not name the system's proxy: $(head -c 400 win.out)"
wine_tool check --proxy "$Q" --system-proxy </dev/null >win.out 2>win.err
[ $? -eq 2 ] && grep -qF "give --proxy HOST:PORT or --system-proxy, not both" win.err ||
  fail "--proxy with --system-proxy: $(cat win.err)"
restore

# Files: fetch --save to a name outside ASCII, explain it (and standard input), find's
# registry file for the row, mend's, and check with it as --overrides.
page='Kurs-ä€.html'
json_text() { sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p"; }
wine_tool fetch --row 13 --proxy "$Q" --save "$page" >win.out 2>&1 || fail "fetch --save \"$page\" failed: $(cat win.out)"
[ -s "$page" ] || fail "fetch --save wrote no \"$page\""
"$native" fetch --row 13 --proxy "$Q" --save native.html >/dev/null 2>&1
cmp -s "$page.source" native.html.source || fail "fetch --save: the files beside the page differ"
record=$("$native" explain --row 13 --json "$page")
value=$(echo "$record" | json_text value) change=$(echo "$record" | json_text change)
[ -n "$value" ] && [ -n "$change" ] || fail "the saved page does not read whole: $record"
mend_args="mend --row 13 --address https://quotes.example/dax?view=all --kind table --ordinals 15,4,2,0,2 --cap 8"
files=(
  "explain --row 13 $page"
  "explain --row 13 --json -"
  "find --value $value --change $change $page"
  "find --value $value --change $change --mend 13 $page"
  "$mend_args"
  "$mend_args --json"
  "mend --row 13 --remove"
)
for args in "${files[@]}"; do
  # shellcheck disable=SC2086
  wine_tool $args <"$page" >win.out 2>win.err
  win=$?
  # shellcheck disable=SC2086
  "$native" $args <"$page" >native.out 2>native.err
  nat=$?
  [ $win -eq 0 ] && [ $nat -eq 0 ] || fail "$args: exit $win on Windows, $nat natively: $(cat win.err)"
  cmp -s win.out native.out || { fail "$args: the outputs differ"; diff native.out win.out | head -8; }
done
wine_tool find --value "$value" --change "$change" --mend 13 --address "http://quotes.test/_fault/redesign/index.htm" \
  "$page" >row13.reg 2>win.err || fail "find --mend: $(cat win.err)"
wine_tool check --proxy "$Q" --overrides row13.reg >win.out 2>&1
"$native" check --proxy "$Q" --overrides row13.reg >native.out 2>&1
cmp -s win.out native.out || { fail "check --overrides: the outputs differ"; diff native.out win.out | head -8; }
grep -q '^row 13 .*(overridden' win.out || fail "check --overrides does not name row 13 overridden: $(cat win.out)"

# find's recipes pasted into Command Prompt: each listed recipe's options, after
# "tickerlet-recipe.exe mend --row 13" and with "> pasted.reg", read by cmd.exe as a line
# typed at its prompt, must write the file that the native tool writes from the same
# recipe as it lists it in a POSIX shell's quotes. The page's anchors hold what either
# shell takes for itself: quotes (an odd number, an even one), backslashes before them,
# & | ^ ( ) ! < >, %NAME% of a variable that is set, and spaces. (With cmd /c, Wine's
# own quoting of its argument would stand between the line and cmd.exe.)
cat >quoting.html <<'PAGE'
<html><body><table>
<tr><td data-k="50% &amp; 3">1.10</td><td data-k="R&D">2.20</td><td>-0.5</td></tr>
<tr><td data-k="(a|b) ^c!">3.30</td><td data-k="C:\dir\">4.40</td></tr>
<tr><td title='say "hi" \'>5.50</td><td data-k="%PATH%">6.60</td></tr>
<tr><td data-k="50% off">7.70</td><td data-k="x\\">8.80</td><td data-c="up 5%">+0.25</td></tr>
</table></body></html>
PAGE
recipe_options() { sed -n 's/^ *[0-9]*\. \(--kind .* --cap [0-9]*\) .*$/\1/p'; }
windows_tool="Z:${tool//\//\\}"
pasted=0
for query in "2.20" "3.30" "4.40" "5.50" "6.60 --change +0.25" "7.70 --change -0.5" "8.80"; do
  # shellcheck disable=SC2086 # the query holds no spaces of its own
  wine_tool find --value $query --kind text --limit 4 quoting.html </dev/null | recipe_options >win.lines
  # shellcheck disable=SC2086
  "$native" find --value $query --kind text --limit 4 quoting.html | recipe_options >native.lines
  [ -s win.lines ] && [ "$(wc -l <win.lines)" -eq "$(wc -l <native.lines)" ] ||
    fail "find --value $query lists $(wc -l <win.lines) recipes on Windows, $(wc -l <native.lines) natively"
  while IFS= read -r -u 3 typed && IFS= read -r -u 4 shell; do
    pasted=$((pasted + 1))
    eval "\"\$native\" mend --row 13 $shell" >reference.reg 2>/dev/null || fail "natively: mend --row 13 $shell"
    rm -f pasted.reg
    printf '%s > pasted.reg\r\n' "$windows_tool mend --row 13 $typed" | in_prefix cmd >/dev/null 2>&1
    cmp -s reference.reg pasted.reg || fail "pasted into Command Prompt, mend --row 13 $typed writes another file than $shell"
  done 3<win.lines 4<native.lines
done
[ $pasted -ge 20 ] || fail "only $pasted recipes pasted"

# The options WinINet cannot honour: refused, with the way to the same end.
refused=(
  "--connect-to 127.0.0.1:1|the hosts file"
  "--cacert Z:${ca//\//\\}|certutil -user -addstore Root"
)
for r in "${refused[@]}"; do
  option=${r%%|*} says=${r#*|}
  for command in fetch check; do
    args=($command)
    [ $command = fetch ] && args+=(--row 4)
    # shellcheck disable=SC2086
    wine_tool "${args[@]}" $option >win.out 2>win.err
    status=$?
    [ $status -eq 2 ] || fail "$command $option: exit $status, not 2"
    grep -qF "not available on Windows" win.err && grep -qF "$says" win.err || fail "$command $option says: $(cat win.err)"
  done
done

if [ $failures -ne 0 ]; then
  echo "windows_test.sh: $failures failed (files in $scratch)"
  exit 1
fi
rm -rf "$scratch"
echo "windows_test.sh: passed (${#cases[@]} downloads, ${#messages[@]} messages, ${#connections[@]} connections," \
  "${#files[@]} file commands, $pasted recipes pasted, ${#refused[@]} refused options)"
