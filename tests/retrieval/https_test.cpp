// The item refresh over TLS: https addresses stored as source overrides, fetched directly
// and through a real proxy's CONNECT tunnel, with the server's certificate checked as the
// platform checks it; and a site's redirect from http to https. The test CA is in this
// prefix's Root store (the tls_root_cert fixture); the untrusted server's CA is not, and
// the wrong-host server's certificate names another host.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>

#include <string>

#include "model/catalogue.h"
#include "retrieval/refresh.h"
#include "settings/registry.h"
#include "support/quote_server.h"
#include "support/registry_scope.h"
#include "support/state_fixture.h"

namespace {

const wchar_t* const kKey = kSettingsKeyPath;

std::wstring WideOf(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// Wine builds a process's default certificate chain engine from the Root store at its
// first use and keeps it. The registry scopes move HKEY_LOCAL_MACHINE, and with it the
// store, to an empty scratch key; so the engine is built first, by checking the test
// CA's own chain against this prefix's real store, where the tls_root_cert fixture put it.
class ChainEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    HANDLE file = CreateFileW(BesideTest(L"certs\\ca.der").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "no test CA (the tls_certs fixture)";
    BYTE der[8192];
    DWORD size = 0;
    const BOOL read = ReadFile(file, der, sizeof der, &size, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(read);
    PCCERT_CONTEXT ca = CertCreateCertificateContext(X509_ASN_ENCODING, der, size);
    ASSERT_NE(ca, nullptr);
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    ASSERT_TRUE(CertGetCertificateChain(nullptr, ca, nullptr, nullptr, &para, 0, nullptr, &chain));
    EXPECT_EQ(chain->TrustStatus.dwErrorStatus, static_cast<DWORD>(CERT_TRUST_NO_ERROR))
        << "the test CA is not in the prefix's Root store (the tls_root_cert fixture)";
    CertFreeCertificateChain(chain);
    CertFreeCertificateContext(ca);
  }
};
::testing::Environment* const kChainEngine = ::testing::AddGlobalTestEnvironment(new ChainEngineEnvironment);

class HttpsTest : public PluginStateTest {
 protected:
  void SetUp() override {
    PluginStateTest::SetUp();
    ASSERT_TRUE(server_.available()) << "quote-server is not running (the quotes fixture)";
    ASSERT_GT(server_.tlsPort(), 0) << "quote-server has no TLS listener";
    ASSERT_GT(FixturePort(L"tinyproxy"), 0) << "tinyproxy is not running";
  }

  // The path and query of a row's built-in address.
  static std::u16string PathOf(int row) {
    const std::u16string url = FieldText(g.SourceCatalogue[row].url);
    return url.substr(url.find(u'/', 8));
  }

  // Stores row's address as the user's override and loads the settings, with slot 0 on
  // the row holding "old" texts.
  void Mend(int row, const std::wstring& address) {
    WriteString(HKEY_CURRENT_USER, kKey, (L"SourceAddress" + std::to_wstring(row)).c_str(), address);
    WriteDword(HKEY_CURRENT_USER, kKey, L"Key1", static_cast<DWORD>(row));
    WriteString(HKEY_CURRENT_USER, kKey, L"Value0", L"old");
    WriteString(HKEY_CURRENT_USER, kKey, L"Diff0", L"old");
    LoadSettings();
    ASSERT_EQ(FieldText(g.SourceCatalogue[row].url), std::u16string(address.begin(), address.end()));
  }

  static std::wstring Https(int port, int row) {
    return L"https://localhost:" + std::to_wstring(port) + WideOf(PathOf(row));
  }

  void ExpectPlanted(int row) { ExpectSlot0Planted(server_, row, "", g.SourceCatalogue[row].digitCap); }

  RegistryScope registry_;
  QuoteServerClient server_;
};

TEST_F(HttpsTest, AnHttpsAddressIsFetchedDirectly) {
  UseConnectionProxy(L"127.0.0.1:1", 0);  // type 0: direct, the text is not used
  Mend(13, Https(server_.tlsPort(), 13));
  RefreshItem(0);
  ExpectPlanted(13);
}

TEST_F(HttpsTest, AnHttpsAddressGoesThroughTheProxysTunnel) {
  const std::wstring proxy = L"127.0.0.1:" + std::to_wstring(FixturePort(L"tinyproxy"));
  UseConnectionProxy(proxy, 1);
  Mend(24, Https(server_.tlsPort(), 24));
  RefreshItem(0);
  ExpectPlanted(24);
}

// A certificate the platform does not accept leaves the texts, directly and through the
// tunnel alike, and the report hands on the platform's reason.
TEST_F(HttpsTest, ARejectedCertificateLeavesTheTexts) {
  const struct {
    const char* name;
    const wchar_t* fixture;
    DWORD error, orError;  // as the report hands it to the host
  } servers[] = {
      // Wine reports an issuer missing from the store as a failed revocation check.
      {"a CA that the prefix does not trust", L"quotes-untrusted", ERROR_INTERNET_INVALID_CA,
       ERROR_INTERNET_SEC_CERT_REV_FAILED},
      {"a certificate for another host name", L"quotes-wrong-host", ERROR_INTERNET_SEC_CERT_CN_INVALID,
       ERROR_INTERNET_SEC_CERT_CN_INVALID},
  };
  const std::wstring proxy = L"127.0.0.1:" + std::to_wstring(FixturePort(L"tinyproxy"));
  for (const auto& s : servers) {
    for (const DWORD type : {0u, 1u}) {
      SCOPED_TRACE(std::string(s.name) + (type ? ", through the proxy" : ", direct"));
      const int port = FixturePort(s.fixture, L"tls-port");
      ASSERT_GT(port, 0);
      UseConnectionProxy(proxy, type);
      Mend(13, Https(port, 13));
      RefreshItem(0);
      ExpectSlot0Unchanged();
      EXPECT_EQ(static_cast<int>(g.slotOutcome[0]), static_cast<int>(DownloadFailed));
      EXPECT_TRUE(g.slotError[0] == s.error || g.slotError[0] == s.orError) << "error " << g.slotError[0];
    }
  }
}

// The built-in http address, answered with a 301 to the same page on the TLS listener:
// the refresh follows it through the proxy and lands on the number.
TEST_F(HttpsTest, ARedirectFromHttpToHttpsLandsOnTheNumber) {
  UseConnectionProxy(L"127.0.0.1:" + std::to_wstring(FixturePort(L"tinyproxy")), 1);
  const std::u16string url = FieldText(g.SourceCatalogue[16].url);
  const size_t path = url.find(u'/', 8);
  Mend(16, WideOf(url.substr(0, path) + u"/_fault/to-https" + url.substr(path)));
  // This request's own target: other tests may ask the shared server for other redirects.
  const std::string asked = "/_fault/to-https" + Utf8(url.substr(path)) + " ";
  const size_t before = server_.LoggedRequests(asked);
  RefreshItem(0);
  ExpectPlanted(16);
  EXPECT_EQ(server_.LoggedRequests(asked), before + 1) << "the redirect was asked for";
}

}  // namespace
