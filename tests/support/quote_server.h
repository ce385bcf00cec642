// Test support: the quote-server that ctest starts for the tests that fetch, and the
// Connection Manager entries that point a refresh at it.
#pragma once

#include <windows.h>

#include <string>

#include "support/beside_test.h"

struct Planted {
  bool ok = false;        // the server answered
  bool complete = false;  // the row's recipe completes on its page
  std::string value;      // the bytes the recipe cuts, before the cap
  std::string change;     // likewise; empty for rate rows
  long long minute = -1;  // the minute the numbers belong to
};

// The port a fixture's service listens on, 0 when it is not running; file names the
// port file in the fixture's directory ("tls-port" for quote-server's TLS listener).
int FixturePort(const wchar_t* name, const wchar_t* file = L"port");

// The quote-server of this test run, started by the "quotes" fixture.
class QuoteServerClient {
 public:
  QuoteServerClient();
  bool available() const { return port_ > 0; }
  int port() const { return port_; }
  std::wstring HostPort() const;  // "127.0.0.1:PORT"
  std::wstring Origin() const;    // "http://127.0.0.1:PORT"
  // What the server planted for a row (and code) at its frozen minute, or at minute.
  // modern: of the page in the shapes of today's quote pages (the value and change
  // in UTF-8 as the text kind cuts them).
  Planted PlantedFor(int row, const std::string& code = "", long long minute = -1, bool modern = false) const;
  // The requests so far whose target contains text (other tests share the server).
  size_t LoggedRequests(const std::string& text) const;
  // The port of its TLS listener, 0 when it has none.
  int tlsPort() const { return FixturePort(L"quotes", L"tls-port"); }

 private:
  int port_ = 0;
};

// The first cap bytes of a planted number: what the scan keeps.
std::u16string Capped(const std::string& text, int cap);

// Expects slot 0 to show what server planted for row (and code), cut at cap; a rate row
// keeps the change it had, "old".
void ExpectSlot0Planted(const QuoteServerClient& server, int row, const std::string& code, int cap,
                        long long minute = -1);
// Expects slot 0 to keep its "old" texts.
void ExpectSlot0Unchanged();

// Writes the Connection Manager entries (under the current HKEY_LOCAL_MACHINE) for a
// current network "Test" whose HTTP proxy is proxy with the given type.
void UseConnectionProxy(const std::wstring& proxy, DWORD type);
