# Shell functions shared by the scripts and the shell tests: sourced, not run.
#
#   . "$(dirname "$0")/lib.sh"     (from scripts/; elsewhere the path to it)

# configure [--if-missing] PRESET...: configures each CMake preset into build/PRESET;
# with --if-missing only a tree not configured yet (one that is reconfigures itself when
# built). The configure log, build/PRESET-configure.log, is shown only when it fails.
# Run from the source tree's top.
configure() {
  local preset log if_missing=0
  [ "${1:-}" = --if-missing ] && { if_missing=1; shift; }
  mkdir -p build
  for preset in "$@"; do
    [ $if_missing -eq 1 ] && [ -f "build/$preset/build.ninja" ] && continue
    log=build/$preset-configure.log
    if ! cmake --preset "$preset" >"$log" 2>&1; then
      cat "$log" >&2
      echo "configuring the $preset preset failed" >&2
      return 1
    fi
  done
}

# wine_env PREFIX: the environment of every Wine step of ours: that prefix, no debug
# output (and no "wine32 is missing" hint), and no Mono or Gecko install prompts.
wine_env() {
  export WINEPREFIX=$1
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
}

# register_and_import HOST DLL [REGFILE...]: the Today item entry for DLL, written by
# todayhost.exe HOST as an installer would, then each registry file imported, in the
# prefix of $WINEPREFIX. Quiet; says which step failed.
register_and_import() {
  local host=$1 dll=$2 file out
  shift 2
  out=$(wine "$host" --register "$(winepath -w "$dll")" </dev/null 2>&1) || { echo "$out" >&2; echo "registering $dll failed" >&2; return 1; }
  for file in "$@"; do
    out=$(wine reg import "$(winepath -w "$file")" </dev/null 2>&1) || { echo "$out" >&2; echo "importing $file failed" >&2; return 1; }
  done
}

# wineserver_running: whether a wineserver serves $WINEPREFIX now (a test run's, say),
# which a script that only borrows the prefix must leave running.
wineserver_running() {
  wineserver -k0 2>/dev/null
}

# The Connection Manager's entries under HKEY_LOCAL_MACHINE that the plug-in reads its
# proxy from: the current network, and its HTTP proxy (network "Internet").
cm_network_key='HKLM\Software\Microsoft\ConnMgr\Providers\{f792e23c-dc19-4668-9be4-f8688b4c18d6}\CurrentWirelessNetwork'
cm_proxy_key='HKLM\Software\Microsoft\ConnMgr\Providers\{EF097F4C-DC4B-4c98-8FF6-AEF805DC0E8E}\HTTP-Internet'

# use_proxy HOST:PORT: entries that name that HTTP proxy, in $WINEPREFIX; use_proxy with
# nothing removes them, for a direct connection.
use_proxy() {
  if [ -n "${1:-}" ]; then
    wine reg add "$cm_network_key" /v DestId /d Internet /f </dev/null >/dev/null 2>&1 &&
      wine reg add "$cm_proxy_key" /v Proxy /d "$1" /f </dev/null >/dev/null 2>&1 &&
      wine reg add "$cm_proxy_key" /v Type /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1 ||
      { echo "writing the Connection Manager's proxy entries failed" >&2; return 1; }
  else
    wine reg delete "$cm_network_key" /f </dev/null >/dev/null 2>&1 || true
    wine reg delete "$cm_proxy_key" /f </dev/null >/dev/null 2>&1 || true
  fi
}

# tag_services: marks the quote-servers and tinyproxies this shell and its children
# start from now on (ctest's fixtures, the shell tests') with TICKERLET_SERVICES_TAG in
# their environment, so that stop_tagged_services can end exactly those.
tag_services() {
  export TICKERLET_SERVICES_TAG=$$.$(date +%s%N)
}

# stop_tagged_services: ends every quote-server and tinyproxy whose environment carries
# this shell's TICKERLET_SERVICES_TAG: the ones a run cut short left behind, and no
# other. Says how many it ended.
stop_tagged_services() {
  [ -n "${TICKERLET_SERVICES_TAG:-}" ] || return 0
  local pid ended=0
  for pid in $(pgrep -x quote-server; pgrep -x tinyproxy); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "TICKERLET_SERVICES_TAG=$TICKERLET_SERVICES_TAG" || continue
    kill -TERM "$pid" 2>/dev/null && ended=$((ended + 1))
  done
  [ $ended -eq 0 ] || echo "stopped $ended quote-server and tinyproxy process(es) that the run left behind" >&2
}

# remove_prefix: $WINEPREFIX and its lock file gone, its wineserver stopped and waited
# for first, so that nothing of Wine's writes into it afterwards. For the tests and
# scripts that make a prefix of their own.
remove_prefix() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
}

# warm_wineserver: a persistent wineserver for $WINEPREFIX with Wine's background
# processes started, everything of theirs away from our output, so that no process of
# Wine's holds a test runner's pipe.
warm_wineserver() {
  (wineserver -p && wine cmd /c exit) </dev/null >/dev/null 2>&1
}
