// tickerlet-recipe's help texts: the tool's and each command's.
#include "help.h"

namespace recipe {

namespace {

constexpr const char* kMainHelp = R"(usage: tickerlet-recipe COMMAND [OPTIONS]

Reads quote pages as the plug-in reads them: chunk after chunk of at most 100000 bytes,
each walked from the top with a recipe of counts (the n-th "<table" or "Last T" anchor,
then the n-th "<td", then the n-th '>'; the number follows), or, for the text kind of a
source override, the body read as one stream to the n-th occurrence of an anchor text
(the number starts at the first digit after it). For whoever keeps the catalogue of
recipes working when a quote site changes its pages.

Commands:
  explain  every step of a recipe's walk over a page file: what it counts, where it cuts,
           where and why it stops
  find     the recipes that cut a given value (and change) from a page file, simplest
           first; with --mend N the best one as a registry file for row N
  fetch    downloads a catalogue row's page as the plug-in does and explains it
  check    downloads every catalogue row's page (1-45): whole, broken or failed, one
           line each
  mend     prints the registry file of a row's source override (or of its removal): a
           broken row mended without a new build of the plug-in
  help [COMMAND]   this text, or a command's (also: COMMAND --help)
  --version        prints "tickerlet-recipe VERSION"

Source overrides are registry values under HKEY_CURRENT_USER\Software\Morvek\Tickerlet
(SourceAddressN, SourceKindN, SourceOrdinalsN, SourceCapN, and for the kind "text"
SourceAnchorN and SourceChangeAnchorN, for row N) that the plug-in
lays over a built-in row at its settings load, taking each row's override whole or not
at all. mend writes them as a file for reg import; explain, fetch and check take such
files with --overrides FILE and walk each row as the plug-in would after importing them
(an override it would not take is reported on standard error, and the row walked built
in); find --mend N prints its best recipe as such a file.

On Windows, tickerlet-recipe.exe downloads with WinINet, as the plug-in does: the same
request code over the same connection. Without --proxy it reads this machine's
Connection Manager entries with the plug-in's own code and goes through the proxy they
name, else directly, as the plug-in would now ("todayhost --proxy HOST:PORT" writes the
entries); --system-proxy takes the system's Internet settings instead. fetch and check
say which they used: a line "connection: ..." ("connection" in --json). https servers
are checked against the system's certificate store. --connect-to and --cacert are
refused there (exit 2): name a host in the hosts file, add a private CA to the store
(certutil -user -addstore Root CA-FILE). WinINet follows redirects itself: only the
first request and the last are shown. The command lines it prints (find's recipes, the
commands it suggests) are quoted for Command Prompt: pasted there, they give the tool
the same texts. Paths and texts on its command line may be in any script; everything
else but the "connection:" line, the registry files included, is byte for byte what
the native build prints. The native build connects directly, or through --proxy; it
takes no proxy from the environment, and quotes for a POSIX shell.

Every command takes --json: one JSON document on standard output instead of the text.
In it, texts taken from a page (excerpts, values, changes) are byte strings: printable
ASCII stands for itself and any other byte for the code point of its number ("\u00e9" is
the byte 0xE9), so that each code point is one byte of the page. Anchors, and the values
and changes the text kind cuts, are UTF-8 strings: the characters as the slot holds them.

Exit status:
  0  explain, fetch: the row is whole (every number it seeks renewed, each a number);
     find: a recipe was found; check: every row is whole; mend: the file was printed
  1  explain, fetch: the recipe leaves the slot stale (a number not cut, or an override's
     cut that is no number) or cuts a text with no number's shape (a built-in row: the
     recipe no longer fits its page), as check calls a row broken; find: no recipe cuts
     the texts; check: some row is broken (and every download worked)
  2  bad usage: unknown command or option, a missing or bad value
  3  bad row: not a whole number from 1 to 45 (row 0, "No Display", fetches nothing)
  4  bad ordinal list: not five whole numbers separated by commas
  5  the page file cannot be read, nor an --overrides or --cacert file; or an
     --overrides file is not a registry file as reg import reads it (FILE:LINE: why)
  6  a download failed: no connection, a time-out, a TLS or certificate failure (check:
     any row's). A status outside 200-299 is no failure: the plug-in walks that body too
  7  mend, find --mend: the plug-in would not take this override (its own check names
     the value and why)
)";

// Print this text as data and not as a printf format: "a % on a change" holds "% o", which would
// be read as an octal conversion with a missing argument. The --column choices are the caps less
// 6, so column 0 means cap 6 and column 3 means cap 9. The refused "12," is what cap 3 would keep
// of 12,345. The ordinal limit stated here, 2147483647, is the largest signed 32-bit number, while
// the mend text allows 1-100000: by the two texts, ordinal 200000 can be explained but not stored,
// so the limits are not to be unified by accident.
constexpr const char* kExplainHelp = R"(usage: tickerlet-recipe explain [--row N [--code C] [--overrides FILE]...] [--kind K]
                                [--ordinals A,B,C,D,E] [--cap C | --column N]
                                [--change | --no-change] [--json] PAGE
       tickerlet-recipe explain [--row N ...] --kind text --anchor TEXT
                                [--change-anchor TEXT] --ordinals V[,C] [--cap C] PAGE

Walks PAGE (a file, or - for standard input) as the plug-in does, chunk by chunk of at
most 100000 bytes, each from the start of the recipe and ended by a 0 byte, and prints
every step that counts: each anchor, <td and '>' counted (its count of the ordinal, byte
offset in the page, line, column (in bytes), and an excerpt with the counted bytes in
[ ]; '[', ']' and '\' of the page show as \[, \], \\, control bytes and bytes that
form no whole UTF-8 character as \xNN); then the value and change cut (what the cap
keeps and drops, and what the forward move to the number passed over), or where and why
the walk stopped: the chunk ended before an ordinal was reached, before the number, or
the change cell held no number (the change reads "-" and the plug-in reads no further
chunk).

The text kind reads the page as one stream: it shows the first part's occurrences
counted (the first three and the last three), each later part found, where the number
starts, what it cut and what the cap kept, or why it was not cut: too few occurrences, a
later part not within 512 bytes of the part before, no digit within 64 bytes (whitespace
aside) after the anchor (missed), the page's end, or a cap that would end the number on
a separator or keep no digit of it ("12," of 12,345; "-" of -5), which cuts nothing.

A row with an override (and a recipe given as options) takes only numbers: a cut that is
no number (an optional sign, digits with . , ' or space between them, a % on a change;
whitespace around it is dropped) is shown as refused, and the slot keeps its text. The
result says what the refresh makes of the slot: both numbers renewed, one of them (the
slot is drawn gray as stale), or neither. A text recipe of rows 1-17 without a change
anchor seeks no change: the renewed value empties the slot's change. A built-in row takes any cut, but one with no
number's shape (digits, the separators . , ' and spaces, a sign in front, a % behind) is
a recipe that no longer fits its page: the result says so, and the row is not whole.

Options:
  --row N             catalogue row 1-45: its kind, ordinals, cap and class
  --code C            stock rows 1-3: the code, for the address the row fetches with it
  --overrides FILE    a registry file of source overrides, as mend writes it (- for
                      standard input); repeatable, later files win value by value. Row
                      N is the row the plug-in holds after importing them: its override
                      taken whole, or not at all (said on standard error)
  --kind K            table (a "<table" tag, letters in any case), trade (the text
                      "Last T") or text (an anchor text); also 0, 1 or 2
  --ordinals A,B,C,D,E  anchor, value cell, value tag end, change cell, change tag end;
                      with --kind text: V or V,C, which occurrence of each anchor
  --anchor TEXT       --kind text: the text right before the value; given again, the
                      anchor's next part (up to four, each within 512 bytes after the
                      one before)
  --change-anchor TEXT  --kind text: the text right before the change; repeatable too
  --cap C             most bytes kept of the value and the change, 0-9. Default: the
                      row's; 9 for the stock rows (their widest column) and without a row
  --column N          a stock slot's "Column:" choice 0-3, as the cap 6, 7, 8 or 9
  --change            the walk goes on from the value to the change (default without a
                      row, and for stock and index rows 1-17)
  --no-change         the walk stops at the value (rate rows 18-45)
  --json              one JSON document on standard output
With --row, the other options override the row's fields. Without --row, --ordinals is
needed; the kind defaults to table. A page saved by fetch --save is shown with where it
came from (its PAGE.source; "saved" in --json), and a page saved for another row than
--row's (at another address) is warned of on standard error.

Exit status: 0 when the row is whole as check judges it (every number sought renewed,
each a number), 1 when not, 2 bad usage, 3 bad row, 4 bad ordinal list (also an ordinal
beyond what a walk counts to, 2147483647), 5 unreadable page file, or an --overrides
file unreadable or malformed. An override the plug-in would not take is no error: it is
reported and the row walked built in, as the plug-in would.
)";

// The order promised for positional recipes can be traced by hand: ordinals 1,2,1,2,1 and
// 1,1,1,3,1 both sum to 7, so the smaller largest ordinal, 2 against 3, puts the first ahead.
// Since --mend takes the first recipe of the list, a change to the ranking alters what gets stored
// as well as what is shown, and the five numbered groups here must follow it. A value has at most
// 9 bytes: 12,345.678 has ten, so it is typed as 12,345.67. Exit status 7 applies with --mend,
// because a plain listing stores no override.
constexpr const char* kFindHelp = R"(usage: tickerlet-recipe find --value TEXT [--change TEXT] [--kind table|trade|text]
                             [--limit N] [--row N [--code C]] [--json] PAGE
       tickerlet-recipe find --value TEXT [--change TEXT] [--kind K] --mend N
                             [--address URL] [--code C] [--force] [--json] PAGE

Lists the recipes (kind, the five ordinals, cap) with which the plug-in's walk over PAGE
(a file, or - for standard input) leaves the slot with exactly these texts: for mending
a catalogue row after a site changed its pages. TEXT is what the slot shows: the bytes
the walk keeps, after the forward move to the first digit or '.' (for a change: digit,
sign or '.'), up to the first '<' (for a change: '<' or '('), cut at the cap. A change of
"-" also finds the empty change cell. Without --change the recipes seek no change (rate
rows); their change ordinals are 0. A recipe is listed when the slot ends with exactly
these texts after the whole page, and one chunk's walk cut both.

Simplest first: the smallest sum of the five ordinals, then the smallest largest
ordinal, then ordinal by ordinal (anchor, value cell, value tag end, change cell, change
tag end), then "<table" anchors before "Last T". Each recipe is shown with the range of
caps that cut the texts exactly, as options for explain, fetch and mend (its anchors
quoted for a POSIX shell natively, for Command Prompt on Windows: pasted there, they
give the tool the anchors' texts), and with where the texts start.

Text recipes too (the kind "text"): an anchor text and its occurrence for the value, and
for the change. TEXT is then the number as the page shows it: a sign (+, - or U+2212),
a '.' or ',' right before the first digit (".75"), digits and separators (. , ' and
grouping spaces, typed as a space or U+00A0), a '%' behind a change, a digit or that '%'
last; what follows it in the page needs no typing. The anchors grow leftwards
from right before the number until unique in the page, taken at the edges of tags,
attributes, quoted texts and JSON keys; anchors in parts too: the last part the markup
right before the number, earlier parts (within 512 bytes) what names it: the quote's
symbol (--code, the row's codes: "USD", "JPY", "USDJPY"), a key, attribute value, id or
class whose words say what the number is (price, last, close, rate, change, percent and
their German, French, Danish, Spanish, Italian and Dutch words), and the keys of the JSON
objects that hold it. No part holds a number, a date, a time or a generated class name
("css-1dbjc4n", "yf-1tejb6"). All kinds are listed in one order, most likely to survive
the page's next version first, the same whatever --limit:
  1. recipes that name their number before positional ones (a table or trade count, a
     later occurrence, markup that could stand before any number, the symbol and then
     bare markup)
  2. words for the number before words for another quantity (bid, ask, open, high, low,
     previous close, volume)
  3. a number of its own before an element of a JSON list
  4. the symbol and a word, a word, the symbol, a name of the site's own; "value" and
     its kin name a number less than the other words
  5. markup anchors at their first occurrence, the table and trade recipes (simplest
     first), other text anchors
then whole tokens, fewer occurrences, the longer anchor, fewer parts, fewer bytes to the
number. Each text recipe says what it names; --mend writes the first and warns on
standard error when it is positional.

The search starts from the places where the texts can be cut and the tag ends whose
forward move lands there, not from ordinal combinations, and checks every recipe it
reports with the plug-in's walk over the whole page.

Options:
  --value TEXT        the value as the slot shows it (1-9 bytes)
  --change TEXT       the change as the slot shows it (1-9 bytes)
  --kind K            only recipes of this kind: table, trade or text (0, 1 or 2)
  --limit N           at most N recipes (default 20)
  --mend N            instead of the list, the best (first) recipe as the registry file
                      of row N's source override, as mend prints it: its kind and
                      ordinals (text: anchors and occurrences), and for rows 4-45 a cap
                      (the row's own when that cuts
                      the texts exactly, else the nearest that does; rows 1-3 take
                      theirs from the slot's "Column:" choice). The row's address stays
                      as it is. Rows 1-17 seek a change: give --change; rate rows 18-45
                      take none
  --address URL       with --mend: the file also stores this address, as mend --address
  --code C            with --mend 1-3 or --row 1-3: the stock code the page is for
  --row N             without --mend: list as for row N (its codes name the number)
  --force             with --mend: mend row N from a page saved for another row or code
  --json              one JSON document on standard output

When no recipe cuts the texts, find names what is nearest in the page to each (with
--mend on standard error; "nearest" and "absent" in --json): at most 3 places, each with
its offset, line and column, an excerpt in ASCII (other bytes as \xNN), the bytes right
after it (a space, a unit), the recipe kinds whose walk can reach it (text, table,
trade), and how it differs: the same number, a change without the '%' typed right after
its last digit (or with one where none was typed), another sign ('-' or U+2212 for '+'),
another grouping ("1,234.5", "1234.5", "1 234,5"), a longer number that the typed text
starts (as a cap cuts it), a shorter one, or the typed digits inside another number;
or that neither the text nor its digits are in the page. The exit status stays 1.

A page saved by fetch --save has PAGE.source beside it: find shows where the page came
from ("saved" in --json), and --mend N refuses (exit 2) a page saved for another row,
unless that row fetches the same address (rows 4-9 share one page), or, with --code, for
another stock code: fetch row N's page, or give --force. When the page came from another
address than the row's own, --mend says so on standard error ("note: ..."); the file
stores an address only with --address. Without PAGE.source the page is taken as it is.

Exit status: 0 when a recipe was found (with --mend: the file was printed), 1 when none
cuts the texts (with --mend: no file), 2 bad usage (also a text no walk can cut: it must
start with a digit or '.', hold no '<', and so on; a number typed with a currency sign,
or with more characters than the slot keeps, is answered with what to type instead:
"--value 288.63", its first 9 characters; and --mend on a page saved for another row or
code, without --force), 3 bad row (--mend), 5 unreadable page file,
7 (--mend) the plug-in would not take the override.
)";

constexpr const char* kFetchHelp = R"(usage: tickerlet-recipe fetch --row N [--code C] [--address URL] [--overrides FILE]...
                              [--proxy HOST:PORT | --system-proxy] [--connect-to HOST:PORT]
                              [--cacert FILE] [--timeout S] [--save FILE] [recipe options]
                              [--json]

Downloads row N's page with the GET the plug-in sends, then explains it as explain does.
First a line "connection: ..." says how it connected: directly, or through which proxy,
and what chose that (--proxy; on Windows the Connection Manager's entries, or the
system's settings with --system-proxy).
The request: the row's address (for stock rows 1-3 followed by the code, percent-encoded
as the plug-in does it, within its 100-unit address buffer), user agent "tickerlet",
Accept */*, the request target exactly as the plug-in sends it (path and query, an empty
"?" kept, a "#" fragment dropped; for http:// through a proxy the absolute address, for
https:// a CONNECT tunnel); http:// or https://, the server's certificate and its host
name checked against the system's CAs (or --cacert's); redirects are followed (at most 5;
on Windows as WinINet follows them, showing the first request and the last).
As the plug-in does, the body of an answer of any status is walked (the status is
shown), and a body that ends before its announced length fails the download (exit 6).

Options:
  --row N             catalogue row 1-45 (required)
  --code C            stock rows 1-3: the stock code (default: check's, 7203, MSFT or
                      SIE, said on the first line)
  --address URL       fetch this address instead of the row's, still with the row's recipe
  --overrides FILE    registry files of source overrides, as for explain: the row's
                      address and recipe are those the plug-in holds after importing them
  --proxy HOST:PORT   through this HTTP proxy (default: straight to the site; on Windows
                      as the plug-in: through the proxy of this machine's Connection
                      Manager entries, else straight)
  --system-proxy      Windows: through what the system's Internet settings name, in
                      place of the Connection Manager's entries (not in the native build)
  --connect-to HOST:PORT   connect here whatever the address's host (a mirror, a test
                      server); not on Windows (name the host in the hosts file there)
  --cacert FILE       https://: trust the CA certificates of this PEM file alone,
                      instead of the system's (a private CA); the checks stay on. Not on
                      Windows: add the CA to the system's store there (certutil -user
                      -addstore Root FILE)
  --timeout S         seconds without data before the download fails (default 30); the
                      connection itself may take 60 s
  --save FILE         also write the body as it came to FILE, for find and explain,
                      and beside it FILE.source, where it came from: "key: value"
                      lines "row: N", "code: C" (rows 1-3), "address: URL"
                      (fetched), "final-address: URL" (after redirects), "address-from:"
                      row, overrides or --address; both replaced at every save
  --kind, --ordinals, --cap, --column, --change, --no-change   override the row's recipe,
                      as for explain
  --json              one JSON document on standard output

Exit status: 0 when the row is whole as check judges it (every number sought renewed,
each a number), 1 when not, 2 bad usage (also a code whose address does not fit the
plug-in's buffer), 3 bad row, 4 bad ordinal list, 5 an --overrides or --cacert file
unreadable, or an --overrides file malformed, or the --save file cannot be written, 6 the
download failed (no connection, time-out, a TLS or certificate failure, more than 5
redirects, a page over 64 MiB).
)";

// The counts in the sample summary have to add up: 40 whole, 3 broken and 2 failed make 45, the
// number of rows. Under the exit rules that same run ends with 6 and not 1, because a failed
// download outranks a broken row; with the 3 broken rows and no failure it would be 1. Keep that
// precedence in the wording, since a script that reads 1 may conclude that every page arrived. Cap
// 9 for the stock rows is the --column 3 of the explain text, the widest of the four choices.
constexpr const char* kCheckHelp = R"(usage: tickerlet-recipe check [--overrides FILE]... [--proxy HOST:PORT | --system-proxy]
                              [--connect-to HOST:PORT] [--cacert FILE] [--timeout S]
                              [--code-jp C] [--code-us C] [--code-de C] [--json]

The catalogue's health check: downloads the page of every row 1-45 as fetch does and
walks it with the row's recipe. First a line that says how it connected, as fetch's
does; then one line per row: the value and change it finds (the
row is whole: every number it seeks renewed), or that it is broken: the recipe completes
in no chunk and where the walk got furthest, or it renews one number of two (which, and
why not the other), or an override's cut is no number (the plug-in keeps the slot's
text), or a built-in row cuts a text with no number's shape (digits, the separators . ,
' and spaces, a sign in front, a % behind); or the download's failure (failed); a status outside 200-299 and a body cut
short are shown, and the body walked all the same, as the plug-in walks it. Then a
summary: "45 rows: 40 whole, 3 broken, 2 failed". The stock rows use the widest
column's cap, 9.

Options:
  --overrides FILE    registry files of source overrides, as for explain: each row is
                      downloaded and walked as the plug-in holds it after importing them
                      (its line says so), or built in when it would not take the override
  --proxy HOST:PORT, --system-proxy, --connect-to HOST:PORT, --cacert FILE, --timeout S
                      as for fetch
  --code-jp C         the stock code of row 1 (default 7203)
  --code-us C         the stock code of row 2 (default MSFT)
  --code-de C         the stock code of row 3 (default SIE)
  --json              one JSON document on standard output

Exit status: 0 when every row is whole, 1 when a row is broken and every download
worked, 6 when a download failed, 2 bad usage, 5 an --overrides or --cacert file
unreadable, or an --overrides file malformed.
)";

// The escapes shown here, a doubled backslash and a backslash before a quote, are registry file
// syntax for the user to read, and an ordinary literal would swallow one backslash of each. As an
// example of the hex(7) rule, the parts A and B are written 41,00,00,00,42,00,00,00,00,00: each
// letter, each part's 00,00, then one more 00,00 for the list. The ordinals 1,2,1,0,0 suit a rate
// row, which reads no change, but on rows 1-17 the last one must be at least 1. The six values
// that --remove deletes are the six named at the top, so a seventh would alter both places.
constexpr const char* kMendHelp = R"(usage: tickerlet-recipe mend --row N [--address URL] [--kind K] [--ordinals A,B,C,D,E]
                             [--cap C] [--json]
       tickerlet-recipe mend --row N [--address URL] --kind text --anchor TEXT
                             [--change-anchor TEXT] --ordinals V[,C] [--cap C] [--json]
       tickerlet-recipe mend --row N --remove [--json]

Prints on standard output a registry file that stores row N's source override, for
"reg import FILE" on Windows or Wine, or a device's registry editor: the values
SourceAddressN, SourceKindN, SourceOrdinalsN, SourceCapN, SourceAnchorN and
SourceChangeAnchorN under
HKEY_CURRENT_USER\Software\Morvek\Tickerlet, those given here. The plug-in reads them
at its next settings load and lays them over the built-in row, taking the override
whole or not at all; pieces not given stay built in. The pieces are checked with the
plug-in's own check before the file is printed, so that the file holds an override the
plug-in takes. With --remove the file deletes all six values: the row is read built in
again. Give at least one piece, or --remove.

The file is ASCII with CRLF line ends (UTF-16LE after a byte order mark when an anchor
holds a character outside ASCII: reg import reads an 8-bit file in the machine's code
page): "Windows Registry Editor Version 5.00", a blank
line, ; comments naming the row and what each value means, the key line, then one line
per value ("SourceAddressN"="...", with \ and " escaped by a backslash;
"SourceCapN"=dword:00000009; "SourceKindN"=- to delete). An anchor in parts is a
REG_MULTI_SZ, written as hex(7): its UTF-16LE bytes, each part ending with 00,00 and the
list with one more; such a file is UTF-16LE, since reg import takes each byte of an 8-bit
file's hex(7) for a character.

explain, fetch and check read such files with --overrides FILE, and the same syntax in
general, as reg import reads it: ASCII, or UTF-16LE after its byte order mark; CRLF or
LF; the header line (or REGEDIT4), blank lines, ; comments, [KEY] and [-KEY] lines,
"Name"="text" (with \\ and \"), "Name"=dword:XXXXXXXX, "Name"=hex(N):bytes (lines
continued with \), "Name"=-. Each value is taken as reg import stores it: hex(1),
hex(2) and hex(7) bytes of an 8-bit file each a character with a terminator appended
when the last byte is not 0, those of a UTF-16 file with a terminator appended when the
last unit is not 0. Only the values of the key above count (its name in any case); values
under another key, names the plug-in never reads, and every [-KEY] line (reg import
deletes that key and all below it; a root key it leaves) are warned of. A file that does
not read so is refused (exit 5, "FILE:LINE: why"), and so are the lines reg import skips
(type tags not in lower case, DWORD: or HEX(1):; a space before a byte's comma; a header
line with anything more), an odd hex(1) of a UTF-16 file, and an override's text outside
ASCII in an 8-bit file (the importer would read it in the machine's code page).

Options:
  --row N             catalogue row 1-45
  --address URL       http:// or https://, in ASCII (percent-encode other characters);
                      rows 1-3: the prefix the slot's code is appended to, at most 65
                      characters; rows 4-45: the page's address, at most 199
  --kind K            table (a "<table" tag), trade (the text "Last T") or text (an
                      anchor text); also 0, 1 or 2. Written as "table", "trade", "text"
  --ordinals A,B,C,D,E  anchor, value cell, value tag end, change cell, change tag end:
                      each 1-100000, the change cell from 0, and on the rate rows 18-45
                      (which read no change) the change tag end from 0 too. With
                      --kind text: V, or V,C with --change-anchor: which occurrence
                      (1-100000) of each anchor, counted from the top of the page
  --anchor TEXT       --kind text: the text right before the value, 1-64 characters,
                      no control characters (SourceAnchorN); given two to four times,
                      the anchor's parts in order (a REG_MULTI_SZ): each later part is
                      the first after the part before, beginning within 512 bytes of it.
                      The page's text as it stands: a \" in it is a backslash and a
                      quote of the page, not a registry file's escape (a note on
                      standard error says so); the file escapes the text itself
  --change-anchor TEXT  --kind text, rows 1-17: the text right before the change
                      (SourceChangeAnchorN); repeatable the same way
  --cap C             rows 4-45: the most bytes kept of the value and the change, 1-9
                      (the text kind: characters); rows 1-3 take their cap from the
                      slot's "Column:" choice
  --remove            the file deletes the row's override
  --json              one JSON document: the row, the values and the file's text

Exit status: 0 the file was printed, 2 bad usage (no piece, --remove with a piece, a
kind other than table, trade or text, a cap that is no whole number, an address outside
ASCII or with control characters, --anchor without --kind text, --kind text without
--anchor or --ordinals), 3 bad row, 4 bad ordinal list (not five whole numbers; with
--kind text not V, or V,C with --change-anchor), 7 the plug-in would not take this
override: the message names the value and why (an address that is not http:// or
https:// or too long, an ordinal, occurrence or cap out of range, a cap on a stock row,
an anchor empty, longer than 64 characters or with a control character, a change anchor
on a rate row).
)";

}  // namespace

// The literals have internal linkage, so other source files reach this text through the function
// and not by name. The pointer refers to static storage: it stays valid for the whole run, must
// not be freed or written through, and is the same at each call. It is not null, so a caller may
// print it without a test, unlike the result of HelpOf. The text already ends with a newline, and
// printing another one leaves a blank line behind it.
const char* MainHelp() { return kMainHelp; }

// Looks a command's text up by its bare name. By the main text a user can ask with "help COMMAND"
// or "COMMAND --help", and in both cases the caller has to pass just the name, since options are
// not stripped here. For "fetch" the first two tests fail and the third returns its text. The
// result points to a constant with static storage, so it outlives the string passed in and is not
// the caller's to free. A caller holding a plain char pointer must make sure it is not null,
// because building the std::string argument from null is undefined.
const char* HelpOf(const std::string& command) {
  // With a std::string on the left, == compares the characters and the length. If the parameter
  // became a plain char pointer, the same line would still compile but compare addresses, and
  // matches would fail or depend on how literals are merged. The match is exact: "Explain",
  // "explain " with a trailing space and "expl" all fall through to the later tests, as neither
  // case folding nor abbreviation is done.
  if (command == "explain") return kExplainHelp;
  // At most one of these tests can succeed, as the five names differ, so their order does not
  // affect the result and a new command may be added at any place before the final return. The
  // find text leans on the mend text: it describes the output of --mend as what mend prints, and
  // its --address as that of mend. A change to those parts of mend therefore needs a look at this
  // text too.
  if (command == "find") return kFindHelp;
  // Just the one text is returned; nothing from another command is appended. That matters here
  // because the fetch text describes its recipe options, such as --ordinals and --cap, as being
  // "as for explain". Renaming one of them means editing both texts, while a change in what it
  // means needs an edit in the explain text and a check that the reference still holds for fetch.
  if (command == "fetch") return kFetchHelp;
  // The check text refers on in the same way, for its connection options to fetch and for
  // --overrides to explain. The options it borrows are still named in its own usage lines and
  // option list, so dropping --timeout, for instance, takes edits here as well as in the fetch
  // text, whereas its default of 30 seconds is stated in fetch alone.
  if (command == "check") return kCheckHelp;
  // Exit status 7, an override the plug-in would not take, is documented in this text, in the find
  // text and in the table of the main text. The statuses are plain words in separate literals with
  // no shared constant behind them, so renumbering one means searching all six texts, and the
  // compiler will not notice a place that was left out.
  if (command == "mend") return kMendHelp;
  // Reached by any name without a text of its own, which includes "help" and "--version" although
  // the main text lists both, and an empty name. The caller has to test for null before printing,
  // since sending a null char pointer to an output stream is undefined behaviour. A command added
  // to the program but not to the tests above also ends here and looks unknown to the help. It
  // needs three edits in this source: its literal, its branch and its entry in the main text's
  // list.
  return nullptr;
}

}  // namespace recipe
