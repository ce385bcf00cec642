// Test support: talking to quote-server from under Wine.
#include "support/quote_server.h"

#include <wininet.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "model/catalogue.h"
#include "retrieval/connection.h"
#include "support/registry_scope.h"
#include "support/state_fixture.h"

namespace {

// A GET straight to the server, body as bytes.
std::string Fetch(const std::wstring& url) {
  std::string body;
  HINTERNET internet = InternetOpenW(L"tests", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (!internet) return body;
  HINTERNET request = InternetOpenUrlW(internet, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
  if (request) {
    char buffer[4096];
    DWORD n = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &n) && n > 0) body.append(buffer, n);
    InternetCloseHandle(request);
  }
  InternetCloseHandle(internet);
  return body;
}

// The string or null after "name": in a one-line JSON object.
bool JsonString(const std::string& json, const std::string& name, std::string* out) {
  // The key is matched with its quotes and colon, so "change": is not found inside a longer name.
  const std::string key = "\"" + name + "\":";
  size_t at = json.find(key);
  if (at == std::string::npos) return false;
  at += key.size();
  out->clear();
  // A null counts as found and leaves out empty, which is how a caller gets an empty text and
  // still sees success.
  if (json.compare(at, 4, "null") == 0) return true;
  if (at >= json.size() || json[at] != '"') return false;
  for (size_t i = at + 1; i < json.size(); ++i) {
    if (json[i] == '"') return true;
    // The backslash is dropped and the character after it kept as it stands, so an escaped quote
    // does not end the string.
    if (json[i] == '\\' && i + 1 < json.size()) ++i;
    *out += json[i];
  }
  // The text ran out before a closing quote; out then holds the part that was read.
  return false;
}

// Percent-encodes each byte outside the unreserved set, so a code such as "^N" travels as "%5EN".
// The loop variable is unsigned because isalnum must not get a negative value and %02X must print
// two digits.
std::string Encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string ReadWholeFile(const std::wstring& path) {
  std::string text;
  // Sharing for write lets the open succeed while another process still has the file open for
  // writing, as a running server may have its log.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(file);
  return text;
}

}  // namespace

// A missing or empty port file reads as "", which atoi turns into 0, the value that available()
// takes as no server.
int FixturePort(const wchar_t* name, const wchar_t* file) {
  return std::atoi(ReadWholeFile(BesideTest(name) + L"\\" + file).c_str());
}

QuoteServerClient::QuoteServerClient() : port_(FixturePort(L"quotes")) {}

std::wstring QuoteServerClient::HostPort() const { return L"127.0.0.1:" + std::to_wstring(port_); }

std::wstring QuoteServerClient::Origin() const { return L"http://" + HostPort(); }

// Asks the server over HTTP and picks the fields out of its JSON answer. An empty code, a negative
// minute and a false modern are left out of the query. When the fetch fails the JSON is empty, so
// ok and complete stay false and minute stays -1.
Planted QuoteServerClient::PlantedFor(int row, const std::string& code, long long minute, bool modern) const {
  std::string query = "/_planted?row=" + std::to_string(row);
  if (!code.empty()) query += "&code=" + Encode(code);
  if (minute >= 0) query += "&minute=" + std::to_string(minute);
  if (modern) query += "&modern=1";
  // Widening byte by byte is enough here, since the literals, the digits and the output of Encode
  // are all ASCII.
  const std::string json = Fetch(Origin() + std::wstring(query.begin(), query.end()));
  Planted p;
  p.ok = JsonString(json, "value", &p.value) && JsonString(json, "change", &p.change);
  p.complete = json.find("\"complete\":true") != std::string::npos;
  const size_t at = json.find("\"minute\":");
  // 9 is the length of "minute": with its two quotes and colon, so atoll starts at the number.
  if (at != std::string::npos) p.minute = std::atoll(json.c_str() + at + 9);
  return p;
}

size_t QuoteServerClient::LoggedRequests(const std::string& text) const {
  const std::string log = ReadWholeFile(BesideTest(L"quotes") + L"\\log");
  size_t lines = 0;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    // A last line without a newline still counts. For "a\nb" its end is 3, the size of the log,
    // and at becomes 4, which stops the loop.
    if (end == std::string::npos) end = log.size();
    // Adds 1 for a matching line however often the text occurs in it.
    lines += log.substr(at, end - at).find(text) != std::string::npos;
    at = end + 1;
  }
  return lines;
}

std::u16string Capped(const std::string& text, int cap) {
  std::u16string out;
  // Each byte becomes one UTF-16 unit. The step through unsigned char keeps bytes from 0x80 up
  // from being sign-extended: 0xE9 gives U+00E9, not U+FFE9.
  for (size_t i = 0; i < text.size() && i < static_cast<size_t>(cap); ++i)
    out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return out;
}

void ExpectSlot0Planted(const QuoteServerClient& server, int row, const std::string& code, int cap,
                        long long minute) {
  // The default minute of -1 leaves the choice of minute to the server. The ASSERT lines below
  // leave only this function, so a calling test runs on after they fail.
  const Planted p = server.PlantedFor(row, code, minute);
  ASSERT_TRUE(p.ok) << "row " << row;
  ASSERT_TRUE(p.complete) << "row " << row;
  EXPECT_EQ(Utf8(FieldText(g.slots[0].value)), Utf8(Capped(p.value, cap))) << "row " << row;
  if (RowSeeksChange(row)) {
    EXPECT_EQ(Utf8(FieldText(g.slots[0].change)), Utf8(Capped(p.change, cap))) << "row " << row;
  } else {
    EXPECT_EQ(FieldText(g.slots[0].change), u"old") << "a rate row keeps its change";
  }
}

void ExpectSlot0Unchanged() {
  EXPECT_EQ(FieldText(g.slots[0].value), u"old");
  EXPECT_EQ(FieldText(g.slots[0].change), u"old");
}

// The network's DestId value is also the suffix of the proxy key's name, so "Test" must be the
// same in both places.
void UseConnectionProxy(const std::wstring& proxy, DWORD type) {
  WriteString(HKEY_LOCAL_MACHINE, kCurrentNetworkKey, L"DestId", L"Test");
  const std::wstring key = std::wstring(kProxyKeyPrefix) + L"Test";
  WriteString(HKEY_LOCAL_MACHINE, key.c_str(), L"Proxy", proxy);
  WriteDword(HKEY_LOCAL_MACHINE, key.c_str(), L"Type", type);
}
