#!/usr/bin/env bash
# Each form of a value line as Wine's reg import stores it, and what the plug-in makes of
# it, beside what tickerlet-recipe makes of the same file: for each case a registry file
# (8-bit or UTF-16LE) is imported into the settings key of a fresh prefix, anchors in
# parts as hex(7) too;
# override_probe.exe prints the stored type and bytes and the row in use after the
# plug-in's settings load; tickerlet-recipe explain --overrides must show the same row,
# or refuse the file (the forms whose stored value it cannot tell, or that reg import
# skips), or warn, as the case says.
#
#   tests/host/reg_import_forms_test.sh BUILD_DIR NATIVE_BUILD_DIR
set -u
if [ $# -ne 2 ]; then
  echo "usage: reg_import_forms_test.sh BUILD_DIR NATIVE_BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
tool=$native/tickerlet-recipe
[ -x "$tool" ] || { echo "FAIL: no $tool; build it with cmake --build --preset native --target tickerlet-recipe"; exit 1; }
scratch=$build/reg-import-forms
rm -rf "$scratch"
mkdir -p "$scratch"
. "$source_dir/scripts/lib.sh"
wine_env "$scratch/prefix"
trap remove_prefix EXIT
wineboot -i </dev/null >"$scratch/boot.log" 2>&1 || { cat "$scratch/boot.log"; echo "FAIL: wineboot"; exit 1; }
printf '<table><td>1</td></table>\n' >"$scratch/page.html"

header='Windows Registry Editor Version 5.00'
key='[HKEY_CURRENT_USER\Software\Morvek\Tickerlet]'
# name, file (8bit/utf16), the tool (same: the plug-in's row; refused; warns: the
# plug-in's row and a warning), then the file's lines after the header, '|' between
# them (KEY: the settings key's line).
cases=(
  'hex1_bytes      8bit  same    KEY|"SourceKind16"=hex(1):74,72,61,64,65|"SourceCap16"=dword:5'
  'hex1_units      8bit  same    KEY|"SourceKind16"=hex(1):74,00,72,00,61,00,64,00,65,00,00,00|"SourceCap16"=dword:5'
  'hex1_unended    utf16 same    KEY|"SourceKind16"=hex(1):74,00,72,00,61,00,64,00,65,00|"SourceCap16"=dword:5'
  'hex1_inner_0    utf16 same    KEY|"SourceKind16"=hex(1):74,00,00,00,61,00|"SourceCap16"=dword:5'
  'hex4_cap        8bit  same    KEY|"SourceCap16"=hex(4):05,00,00,00'
  'dword_space     8bit  same    KEY|"SourceKind16"="trade"|"SourceCap16"=dword: 5 ; five'
  'address_space   8bit  same    KEY|"SourceAddress16"="http://quotes.test/a b"'
  'address_ctrl    utf16 same    KEY|"SourceAddress16"=hex(1):68,00,74,00,74,00,70,00,3a,00,2f,00,2f,00,61,00,09,00'
  'address_umlaut  utf16 same    KEY|"SourceAddress16"="http://börse.test/"'
  'dword_upper     8bit  refused KEY|"SourceKind16"="trade"|"SourceCap16"=DWORD:00000005'
  'hex1_upper      8bit  refused KEY|"SourceKind16"=HEX(1):74,00,00,00|"SourceCap16"=dword:5'
  'byte_space      8bit  refused KEY|"SourceKind16"=hex(1):74 ,72,61,64,65|"SourceCap16"=dword:5'
  'hex1_odd        utf16 refused KEY|"SourceKind16"=hex(1):74,00,72'
  'hex1_codepage   8bit  refused KEY|"SourceKind16"=hex(1):74,e9'
  'key_short       8bit  refused [HKCU\Software\Morvek\Tickerlet]|"SourceCap16"=dword:5'
  'key_typo        8bit  warns   [HKEY_CURRENT_USER\Software\Morvek\Tickerlt]|"SourceCap16"=dword:5'
  'hex7_parts      utf16 same    KEY|"SourceKind16"="text"|"SourceOrdinals16"="1"|"SourceAnchor16"=hex(7):3c,00,74,00,64,00,00,00,3e,00,00,00,00,00'
  'hex7_bytes      8bit  same    KEY|"SourceKind16"="text"|"SourceOrdinals16"="1"|"SourceAnchor16"=hex(7):3c,00,74,00,64,00,00,00,3e,00,00,00,00,00'
  'hex7_one        utf16 same    KEY|"SourceKind16"="text"|"SourceOrdinals16"="1"|"SourceAnchor16"=hex(7):3c,00,74,00,64,00,3e,00,00,00,00,00'
  'hex7_empty_part utf16 same    KEY|"SourceKind16"="text"|"SourceOrdinals16"="1"|"SourceAnchor16"=hex(7):3c,00,00,00,00,00,3e,00,00,00,00,00'
)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
printf '%-15s %-6s %-60s %s\n' case file "stored (type:bytes)" "the plug-in's row 16"
for c in "${cases[@]}"; do
  read -r name encoding expect lines <<<"$c"
  file=$scratch/$name.reg
  {
    printf '%s\r\n\r\n' "$header"
    IFS='|' read -r -a parts <<<"$lines"
    for line in "${parts[@]}"; do
      [ "$line" = KEY ] && line=$key
      printf '%s\r\n' "$line"
    done
  } >"$file.txt"
  if [ "$encoding" = utf16 ]; then
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$file.txt"; } >"$file"
  else
    cp "$file.txt" "$file"
  fi
  wine reg delete 'HKCU\Software\Morvek\Tickerlet' /f </dev/null >/dev/null 2>&1
  wine reg import "$(winepath -w "$file")" </dev/null >"$scratch/$name.import" 2>&1
  probe=$(wine "$build/override_probe.exe" 16 </dev/null 2>&1 | tr -d '\r') || { fail "$name: override_probe: $probe"; continue; }
  stored=$(printf '%s\n' "$probe" | sed -n 's/^stored Source\([A-Za-z]*\)16 type=\([0-9]*\) bytes=\(.*\)/\1 \2:\3/p' | tr '\n' ' ')
  plugin=$(printf '%s\n' "$probe" | grep '^address=')
  printf '%-15s %-6s %-60s %s\n' "$name" "$encoding" "${stored:--}" "${plugin#address=}"

  "$tool" explain --json --row 16 --overrides "$file" "$scratch/page.html" >"$scratch/$name.json" 2>"$scratch/$name.err"
  status=$?
  if [ "$expect" = refused ]; then
    [ $status -ne 0 ] && grep -q "cannot read the overrides file" "$scratch/$name.err" ||
      fail "$name: the tool took a file whose stored values it cannot match (status $status)"
    continue
  fi
  tool_row=$(jq -r 'def parts(p; one): (p // [one]) | join("|");
    if .recipe.kind == "text" then
      "address=\(.source.address) kind=text occurrences=\(.recipe.occurrences | map(tostring) | join(",")) anchor=\(parts(.recipe.anchor_parts; .recipe.anchor))" +
      (if .recipe.change_anchor or .recipe.change_anchor_parts then " change_anchor=\(parts(.recipe.change_anchor_parts; .recipe.change_anchor))" else "" end) +
      " cap=\(.recipe.cap)"
    else
      "address=\(.source.address) kind=\(.recipe.kind) ordinals=\(.recipe.ordinals | map(tostring) | join(",")) cap=\(.recipe.cap)"
    end' "$scratch/$name.json" 2>/dev/null)
  [ "$tool_row" = "$plugin" ] || fail "$name: the tool's row 16 is \"$tool_row\", the plug-in's \"$plugin\" $(cat "$scratch/$name.err")"
  if [ "$expect" = warns ]; then
    grep -q "not the settings key" "$scratch/$name.err" || fail "$name: no warning of the key: $(cat "$scratch/$name.err")"
  fi
done

[ $failures -eq 0 ] || exit 1
echo "reg import forms: the plug-in and the tool agree on every form"
