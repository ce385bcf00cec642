// quote-server: the command line. Serves the stand-in quote sites (over plain HTTP, and
// over TLS too with a certificate), or prints what one catalogue row reads (--planted) or
// one page (--page) and exits.
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "model/decimal.h"
#include "pages.h"
#include "quote_server.h"
#include "version.h"

namespace {

// Turns the arguments into ServerOptions and then takes one of three paths: print one row's
// record, print one page, or bind the listeners and serve until a signal comes. Cross-option
// checks run after the whole command line has been read, so options may come in any order. Fail
// ends the process with status 2 for a bad argument, while bind and port-file failures return 1
// from main. On the serving path the order matters: signals are blocked first, then the
// certificate is checked, both ports are bound, they are announced and written to files, and only
// then does main block in Run.
constexpr const char* kUsage = R"(usage: quote-server [--port N] [--port-file FILE] [--seed S] [--minute M]
                    [--incomplete ROWS] [--empty-change ROWS] [--redesign] [--modern]
                    [--modern-version N] [--quiet]
                    [--tls-cert FILE --tls-key FILE [--tls-port N] [--tls-port-file FILE]
                     [--redirect-https] [--redirect-host NAME]]
       quote-server --planted ROW [--code C] [--minute M] [--seed S]
                    [--incomplete ROWS] [--empty-change ROWS] [--redesign] [--modern]
                    [--modern-version N]
       quote-server --page TARGET [--minute M] [--seed S] [--incomplete ROWS] [--empty-change ROWS]
                    [--redesign] [--modern] [--modern-version N]
       quote-server --help | --version
)";

// Help prints this straight after kUsage; the newline right after the opening parenthesis makes
// the blank line between the two. Fail prints kUsage alone, so a bad argument does not bury its
// message under the whole text.
constexpr const char* kDetails = R"(
Stands in for the nine quote sites of the catalogue on 127.0.0.1: every row's recipe
lands on a number that moves with the seed and the minute. Pages are found by path and
query alone (the host is ignored); absolute-form targets work too, so the server can
be the client's HTTP proxy. With a certificate it serves the same on a second port over
TLS.

  --port N            port to listen on; 0 (the default) picks a free one
  --port-file FILE    write the port there once listening (via a temporary name and rename)
  --seed S            number series (default 1)
  --minute M          freeze the minute (default: the current Unix time / 60, per request)
  --incomplete ROWS   comma list of rows 1-45: the pages those rows fetch are cut before
                      their first number, and /_planted says "complete":false for them
  --empty-change ROWS comma list of rows 1-17: their change cells are empty, the change
                      reads "-"
  --redesign          every page in its redesigned layout: the same numbers, but no
                      built-in recipe lands on them (tickerlet-recipe find mends them)
  --modern            every page in the shapes of today's quote pages: the numbers in
                      spans, divs, custom elements, data- attributes, unquoted ids and
                      script JSON (plain and escaped), some across a 100000-byte chunk
                      boundary, before every table; no built-in recipe lands on them,
                      a text recipe does (its anchor unique or at a known occurrence);
                      takes precedence over --redesign; it is release 1 of them
  --modern-version N  the modern pages of release N (1-5; implies --modern), as a site's
                      next releases change them; the names a site keeps for a number
                      (data-testid values, script keys, currency and exchange codes in
                      attributes, ids) stay:
                        1  as --modern
                        2  the number's element with its attributes reordered, a
                           generated class and aria-live added; generated class names
                           hashed anew (in every release); rate lists in reverse order;
                           the stock's JSON with "preMarket":{"price":...} before "trade";
                           the yen pairs' JSON keys in another order
                        3  as 2, pretty-printed: LF and 24 spaces between tags, LF and 80
                           spaces between a number's tag and the number; a hidden block of
                           the day before's numbers in the same elements and classes
                           before today's; the stock's and the yen pairs' JSON inside a
                           script string, its quotes escaped
                        4  as 3 with CRLF, translate="no" added; every script's JSON plain;
                           rate lists rotated by half in place of reversed
                        5  as 4 with LF; the numbers of the first row each page serves
                           (and of rows reading the same number) are gone, with the
                           element or key that held them
                      every release plants the numbers release 1 plants at that minute
  --quiet             no request log on stderr
  --tls-cert FILE     PEM certificate (chain) of a TLS listener on 127.0.0.1, beside the
  --tls-key FILE      plain one, and its unencrypted PEM private key; both or neither
  --tls-port N        the TLS listener's port; 0 (the default) picks a free one
  --tls-port-file FILE  write the TLS port there once listening, as --port-file does
  --redirect-https    answer every plain request but /_planted with 301 to the same
                      target on the TLS listener
  --redirect-host NAME  the host name of those redirects (default: the request's Host
                      header without its port, else localhost)
  --planted ROW       print what ROW (1-45) reads, as /_planted does, and exit
  --code C            the stock code of rows 1-3 (with --planted)
  --page TARGET       print the page for TARGET (path and query) and exit
  --version           print "quote-server VERSION" and exit

Endpoints (on both listeners):
  GET <path?query>                      the page of that address
  GET /_planted?row=N[&code=C][&minute=M][&redesign=1][&modern=1|&modern=V]
      {"row":N,"code":"C","minute":M,"path":"/...","complete":true,"value":"...","change":"..."}
      value and change are the bytes the recipe cuts before the digit cap; change is
      null for rate rows (18-45); a redesigned page's record (redesign=1, the redesign
      prefix or --redesign) has the same numbers and ends with "redesign":true; a
      modern page's record (modern=1, the modern prefix or --modern) ends with
      "modern":true, its value and change the text kind's cut in UTF-8 (U+2212 as
      "-", every grouping space as U+00A0, a '%' after the change kept); modern=V (2-5,
      the prefix modern/vV or --modern-version V) the record of release V, which gives
      each number's anchor and ends with "modern":V:
      ...,"value":"...","change":"...","valueAnchor":A,"changeAnchor":A|null,"modern":V}
      with A = {"text":"...","occurrence":K,"parts":["...",...],"partOccurrence":P}:
      text at its K-th occurrence is the markup right before the number; parts name
      the number: parts[0] at its P-th occurrence, each later part the first one
      beginning within 512 bytes after the end of the part before, the number at the
      first digit after the last part with at most 64 bytes but whitespace between; for
      a row whose numbers are gone: ...,"complete":true,"gone":true,"modern":V}
  GET /_fault/MODE[/ARG]/<path?query>   the page with a fault (modes may be chained):
      delay/MS  never-answer  close-mid-body  status/CODE  big/BYTES  repeat/COUNT
      chunked  incomplete
      redesign  the page in its redesigned layout
      modern    the page in the shapes of today's quote pages (the server's release)
      modern/vV the modern page of release V (1-5)
      to-https  on the plain listener: 301 to https://HOST:TLSPORT<the target without
                this prefix, the other prefixes kept>; 500 without a TLS listener;
                ignored on the TLS listener
      redirect/N     302 to the same target with redirect/N-1 (the page at 0)
      redirect-self  302 to the request's own target
      redirect-loop  302 back and forth between two targets, without end
      endless        a chunked body that never ends: the page, then furniture (with
                     redirect/N, redirect-self or redirect-loop, each 302's body too)
      drip/MS        the body one byte every MS milliseconds (with Content-Length)
      endless-headers  a status line and header lines without end
      reset          half the body, then the connection reset (RST)
Exit status: 0, 1 when a port cannot be bound (in use by another program, for one), 2
for a bad argument (an unusable certificate or key included).
)";

// Never returns, and callers lean on that: after a check that calls Fail they dereference the
// optional without a further test. std::exit does not unwind main, so objects local to main are
// not destroyed on this way out.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "quote-server: %s\n%sTry quote-server --help for more.\n", message.c_str(), kUsage);
  std::exit(2);
}

// Splits a bad value into two errors. The parser is asked for the wide range 0 to INT64_MAX, and
// the option's own limits are tested afterwards, so "--port 70000" is told that it must lie in 0
// to 65535 rather than that it is no number. Callers that narrow the result to int pass a max that
// fits an int.
int64_t Number(std::string_view option, std::string_view text, int64_t min, int64_t max) {
  const std::optional<int64_t> value = ParseDecimal(text, 0, INT64_MAX);
  if (!value) Fail(std::string(option) + " takes a whole number, not \"" + std::string(text) + "\"");
  if (*value < min || *value > max)
    Fail(std::string(option) + " must lie in " + std::to_string(min) + " to " + std::to_string(max) + ", not " +
         std::string(text));
  return *value;
}

// Reads a comma list into a set, so order and repeats do not matter: "7,3,7" gives 3 and 7. Each
// piece goes through Number with the range 1 to max, and the first bad piece ends the program.
// Empty pieces, as in "3,,7" or after a trailing comma, are handed to Number too rather than
// skipped.
std::set<int> Rows(std::string_view option, std::string_view text, int max) {
  std::set<int> rows;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // For the last piece comma is npos, and npos - start is still a huge count that substr cuts at
    // the end of the text. With "3,17" the first round takes 1 character at 0, and the second
    // takes the rest from 2. After a trailing comma start equals the size, which substr accepts
    // and answers with an empty piece.
    rows.insert(static_cast<int>(Number(option, text.substr(start, comma - start), 1, max)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return rows;
}

// A DNS name or an IPv4 address: letters, digits, '-' and '.'; or an IPv6 address in brackets.
bool IsHostName(std::string_view text) {
  // The search starts after the opening bracket, and the first character outside the set must be
  // the closing one. In "[::1]" that is index 4, which is size - 1; in "[::x]" the search stops at
  // 3 and the name is refused. A size above 2 rules out empty brackets.
  if (text.size() > 2 && text.front() == '[' && text.back() == ']')
    return text.find_first_not_of("0123456789abcdefABCDEF:.", 1) == text.size() - 1;
  // 253 characters is the longest a DNS name can be in text form. A colon is not in the set, so a
  // name with a port such as "localhost:8443" is refused.
  return !text.empty() && text.size() <= 253 &&
         text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") ==
             std::string_view::npos;
}

// Lets another process wait for the file to appear and then read a complete port number: the name
// shows up only by the rename, after the content has been written and closed. On failure the
// temporary file is removed and whatever stood under the final name is left as it was.
bool WritePortFile(const std::string& file, int port) {
  // The temporary name only extends the final one, so both lie in the same directory and the
  // rename need not cross file systems. The process id keeps servers started at the same time with
  // the same file from writing into each other's temporary.
  const std::string temporary = file + ".tmp." + std::to_string(getpid());
  std::FILE* f = std::fopen(temporary.c_str(), "w");
  if (!f) return false;
  const bool written = std::fprintf(f, "%d\n", port) > 0;
  // fclose comes first so that the stream is closed even when the print failed, and its result
  // counts because buffered text may fail to reach the disk only then. The rename is tried only
  // when both succeeded.
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// Why 127.0.0.1:port could not be bound, as the reason of the error message: the
// listener's library keeps no errno, so a socket of our own tries the same bind (with
// the same SO_REUSEADDR, so that a port left in TIME_WAIT is not taken for one in use).
std::string BindFailure(int port, const char* listener) {
  const std::string suffix = listener[0] ? std::string(" (") + listener + ")" : "";
  // Stays 0 when no probe socket could be made or when the probe's bind succeeds, for instance
  // because the port has been freed meanwhile. The message then goes out without a reason.
  int error = 0;
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  if (probe >= 0) {
    const int yes = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // errno is copied at once, since the close below may change it.
    if (bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) error = errno;
    close(probe);
  }
  if (port != 0 && error == EADDRINUSE)
    return "port " + std::to_string(port) + " on 127.0.0.1 is already in use" + suffix;
  std::string message = "cannot listen on 127.0.0.1:" + std::to_string(port) + suffix;
  if (error != 0) message += ": " + std::string(std::strerror(error));
  return message;
}

}  // namespace

// Arguments are read from left to right, and a repeated option that takes a value overrides the
// earlier one. Help and version act as soon as they are met: what follows them is not looked at,
// but a bad argument before them still fails.
int main(int argc, char** argv) {
  using namespace quote_server;
  ServerOptions options;
  int port = 0;
  std::string portFile;
  std::optional<int> plantedRow;
  std::optional<std::string> pageTarget;
  std::optional<std::string> code;
  std::optional<std::string> tlsCert, tlsKey;
  int tlsPort = 0;
  std::string tlsPortFile;
  std::optional<std::string> tlsOnlyOption;  // the first option that needs the TLS listener

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Advances i, so the loop does not read the value as an option; it must therefore be called
    // once per option. The next argument is taken as it stands, even if it begins with dashes:
    // "--port-file --quiet" names a file "--quiet". arg was fixed before the step and still names
    // the option in messages.
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) Fail(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kDetails, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("quote-server %s\n", TICKERLET_VERSION);
      return 0;
    } else if (arg == "--port") {
      port = static_cast<int>(Number(arg, value(), 0, 65535));
    } else if (arg == "--port-file") {
      portFile = value();
      if (portFile.empty()) Fail("--port-file needs a file name");
    } else if (arg == "--seed") {
      options.site.seed = static_cast<uint64_t>(Number(arg, value(), 0, INT64_MAX / 2));
    } else if (arg == "--minute") {
      options.minute = Number(arg, value(), 0, INT64_MAX / 2);
    } else if (arg == "--incomplete") {
      options.site.incompleteRows = Rows(arg, value(), 45);
    } else if (arg == "--empty-change") {
      // The limit is 17, not 45, because rows 18 to 45 are rate rows, which have no change to
      // leave empty.
      options.site.emptyChangeRows = Rows(arg, value(), 17);
    } else if (arg == "--redesign") {
      options.site.redesign = true;
    } else if (arg == "--modern") {
      options.site.modern = true;
    } else if (arg == "--modern-version") {
      // Naming a release switches the modern pages on by itself, so --modern need not be given as
      // well.
      options.site.modern = true;
      options.site.modernVersion = static_cast<int>(Number(arg, value(), 1, kModernVersions));
    } else if (arg == "--tls-cert") {
      tlsCert = value();
      if (tlsCert->empty()) Fail("--tls-cert needs a file name");
    } else if (arg == "--tls-key") {
      tlsKey = value();
      if (tlsKey->empty()) Fail("--tls-key needs a file name");
    } else if (arg == "--tls-port") {
      tlsPort = static_cast<int>(Number(arg, value(), 0, 65535));
      // value_or keeps an option stored earlier, so the error below names the first one given.
      // "--tls-port 0 --redirect-https" without a certificate complains about --tls-port.
      tlsOnlyOption = tlsOnlyOption.value_or(std::string(arg));
    } else if (arg == "--tls-port-file") {
      tlsPortFile = value();
      if (tlsPortFile.empty()) Fail("--tls-port-file needs a file name");
      tlsOnlyOption = tlsOnlyOption.value_or(std::string(arg));
    } else if (arg == "--redirect-https") {
      options.redirectHttps = true;
      tlsOnlyOption = tlsOnlyOption.value_or(std::string(arg));
    } else if (arg == "--redirect-host") {
      options.redirectHost = value();
      if (!IsHostName(options.redirectHost))
        Fail("--redirect-host takes a host name, not \"" + options.redirectHost + "\"");
      tlsOnlyOption = tlsOnlyOption.value_or(std::string(arg));
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--planted") {
      plantedRow = static_cast<int>(Number(arg, value(), 1, 45));
    } else if (arg == "--code") {
      code = value();
    } else if (arg == "--page") {
      pageTarget = value();
    } else {
      Fail("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  if (code && !plantedRow) Fail("--code goes with --planted");
  // True when exactly one of the two was given. Past this line a set tlsCert implies a set tlsKey,
  // which is why the assignment to options.tls tests only the first.
  if (tlsCert.has_value() != tlsKey.has_value()) Fail("--tls-cert and --tls-key go together");
  if (tlsOnlyOption && !tlsCert) Fail(*tlsOnlyOption + " needs the TLS listener: give --tls-cert and --tls-key");
  if (tlsCert) options.tls = TlsFiles{*tlsCert, *tlsKey};
  if (plantedRow && pageTarget) Fail("--planted and --page exclude each other");

  if (plantedRow) {
    // A frozen minute is used as given; otherwise the clock is read once for this record.
    const int64_t minute = options.minute ? *options.minute : CurrentMinute();
    std::printf("%s\n", PlantedJson(*plantedRow, code.value_or(""), minute, options.site).c_str());
    return 0;
  }
  if (pageTarget) {
    const std::optional<Route> route = RouteTarget(*pageTarget);
    // RouteTarget finds no route for an unknown target; Fail then exits with 2, so route can be
    // dereferenced below.
    if (!route) Fail("no page at \"" + *pageTarget + "\"");
    const Page page = BuildPage(*route, options.minute ? *options.minute : CurrentMinute(), options.site);
    // Written by length, so a zero byte would not cut the page short, and no newline is added to
    // it.
    std::fwrite(page.html.data(), 1, page.html.size(), stdout);
    return 0;
  }

  // SIGTERM and SIGINT go to one thread that stops the server; every other thread,
  // the server's included, has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Threads inherit the mask of the thread that starts them, so this has to come before any thread
  // is started. sigwait also needs the signals blocked: one that arrives while the ports are being
  // bound stays pending until the stopper waits for it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  QuoteServer server(options);
  // Asked before any port is bound, so an unusable certificate or key exits with 2 as a bad
  // argument and not with 1 as a bind failure.
  if (const auto problem = server.TlsProblem()) Fail(*problem);
  // Returns the port really bound, which differs from the one asked for when that was 0; the
  // announcement and the port file use this value. A negative result means failure.
  const int bound = server.Bind(port);
  if (bound < 0) {
    std::fprintf(stderr, "quote-server: %s\n", BindFailure(port, "").c_str());
    return 1;
  }
  const int tlsBound = options.tls ? server.BindTls(tlsPort) : -1;
  if (options.tls && tlsBound < 0) {
    std::fprintf(stderr, "quote-server: %s\n", BindFailure(tlsPort, "https").c_str());
    return 1;
  }
  std::printf("listening on 127.0.0.1:%d\n", bound);
  if (options.tls) std::printf("listening on 127.0.0.1:%d (https)\n", tlsBound);
  // Output to a pipe or file is buffered, and Run blocks next. Without the flush, a parent process
  // reading the port from this output could wait until the server ends.
  std::fflush(stdout);
  // Written only after both binds have succeeded, so a port file is not left behind by a start
  // that failed on the TLS port.
  if (!portFile.empty() && !WritePortFile(portFile, bound)) {
    std::fprintf(stderr, "quote-server: cannot write the port file %s\n", portFile.c_str());
    return 1;
  }
  // tlsBound is a real port here: --tls-port-file without a certificate was refused above, and a
  // failed TLS bind has already returned.
  if (!tlsPortFile.empty() && !WritePortFile(tlsPortFile, tlsBound)) {
    std::fprintf(stderr, "quote-server: cannot write the port file %s\n", tlsPortFile.c_str());
    return 1;
  }
  // The server is captured by reference and so must outlive this thread, which the join below
  // ensures. The signal set is copied. The thread handles one signal and then ends.
  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
  });
  server.Run();
  // Run ends only through Stop, but the stopper must be out of it before the server goes.
  pthread_kill(stopper.native_handle(), SIGTERM);
  // A std::thread destroyed while still joinable ends the program, so the join is needed for that
  // as well. If the stopper has already left sigwait, the extra SIGTERM is harmless, because the
  // signal is blocked in that thread.
  stopper.join();
  if (!options.quiet) std::fprintf(stderr, "quote-server: stopped\n");
  // A stop by SIGTERM or SIGINT is the normal end, so the caller sees status 0 and not a death by
  // signal.
  return 0;
}
