// fetch over libcurl: one easy handle per request, the request target set by hand.
#include "fetch.h"

#include <curl/curl.h>

#include <memory>

#include "page_text.h"
#include "recipe.h"

namespace recipe {

namespace {

struct Sink {
  std::string* body;
  size_t most;
  bool tooLong = false;
};

size_t Append(char* data, size_t size, size_t count, void* user) {
  Sink& sink = *static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink.body->size() + n > sink.most) {
    sink.tooLong = true;
    return 0;  // makes curl stop with a write error
  }
  sink.body->append(data, n);
  return n;
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

const char* UnavailableOption(const std::string& name) {
  if (name == "--system-proxy")
    return "--system-proxy is for the Windows build, which otherwise downloads through the Connection Manager's "
           "entries as the plug-in does; this build connects directly, or through --proxy HOST:PORT, and takes no "
           "proxy from the environment";
  return nullptr;
}

Connection ChooseConnection(const FetchOptions& options) {
  if (options.proxy) return {"--proxy", options.proxy, false, "through the proxy " + *options.proxy + " (--proxy)"};
  return {"none", std::nullopt, false, "direct (no --proxy)"};
}

FetchResult Fetch(const std::string& first, const FetchOptions& options, const Connection& route) {
  FetchResult result;
  std::string address = first;
  for (int hop = 0;; ++hop) {
    result.addresses.push_back(address);
    const std::optional<AddressParts> parts = FetchableAddress(address, &result.error);
    if (!parts) return result;
    const bool secure = parts->scheme == "https";
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
      result.error = "libcurl could not start a transfer";
      return result;
    }
    CURL* c = curl.get();
    const std::string origin =
        parts->scheme + "://" + parts->host + (parts->port == (secure ? 443 : 80) ? "" : ":" + std::to_string(parts->port));
    const std::string url = origin + parts->target;
    // Through a proxy an http:// request carries the absolute address; an https:// one goes
    // through a CONNECT tunnel and carries the path and query, as it would straight.
    const std::string target = route.proxy && !secure ? ProxyTarget(*parts) : parts->target;
    const std::string proxy = route.proxy ? "http://" + *route.proxy : "";
    result.targets.push_back(target);
    result.body.clear();
    Sink sink{&result.body, options.mostBytes};
    char error[CURL_ERROR_SIZE] = "";
    std::unique_ptr<curl_slist, CurlFree> connectTo;
    if (options.connectTo) connectTo.reset(curl_slist_append(nullptr, ("::" + *options.connectTo).c_str()));

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The plug-in's request line carries the target as it composed it; curl would
    // otherwise normalise it (drop an empty "?", say).
    curl_easy_setopt(c, CURLOPT_REQUEST_TARGET, target.c_str());
    // An empty proxy turns off the proxies of the environment: the plug-in uses only its own.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Certificates: curl's checks of the peer and of its host name stay on; only the CAs
    // trusted may be another file's.
    if (options.caFile) {
      curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile->c_str());
      // The file alone: not the CA directory libcurl was built with either.
      curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(c, CURLOPT_USERAGENT, "tickerlet");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (connectTo) curl_easy_setopt(c, CURLOPT_CONNECT_TO, connectTo.get());

    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t announced = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    result.announced = announced;
    // A body that ends early: the download has failed, once its status and length are known.
    result.cut = code == CURLE_PARTIAL_FILE;
    if (code != CURLE_OK && !result.cut) {
      // curl's words may quote a redirect's address, the server's text.
      const std::string why = EscapedPath(error[0] ? error : curl_easy_strerror(code));
      if (sink.tooLong)
        result.error = "the page is longer than " + std::to_string(options.mostBytes) + " bytes";
      else if (code == CURLE_OPERATION_TIMEDOUT)
        result.error = "timed out: " + why;
      else if (code == CURLE_PEER_FAILED_VERIFICATION)
        result.error = "the server's certificate failed the check: " + why;
      else if (code == CURLE_SSL_CACERT_BADFILE)
        result.error = "the CA certificates cannot be used: " + why;
      else if (code == CURLE_SSL_CONNECT_ERROR)
        result.error = "the TLS handshake failed: " + why;
      else if (code == CURLE_COULDNT_CONNECT)
        result.error = "no connection: " + why;
      else
        result.error = why;
      return result;
    }
    if (result.status >= 300 && result.status < 400 && !result.cut) {
      char* location = nullptr;
      curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
      if (location) {
        if (hop >= options.mostRedirects) {
          result.error = "more than " + std::to_string(options.mostRedirects) + " redirects";
          return result;
        }
        address = location;
        continue;
      }
    }
    result.ok = true;
    MarkCutBodyFailed(result);
    return result;
  }
}

}  // namespace recipe
