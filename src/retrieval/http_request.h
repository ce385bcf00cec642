// The plug-in's HTTP GET over WinINet, shared with tickerlet-recipe's Windows build so
// that both send the same request: user agent, accepted types, flags and time-outs.
#pragma once

#include <windows.h>
#include <wininet.h>

// The user agent of every request.
constexpr wchar_t kUserAgent[] = L"tickerlet";

// Bounds of one download, from its first request to the last byte of its answer: the
// redirects followed, its time and the body's bytes. Past any of them the download fails.
constexpr int kMostRedirects = 5;
constexpr DWORD kDownloadTimeMs = 60000;
constexpr DWORD kMostPageBytes = 8u << 20;

// Opens a GET of address (http:// or https://, its host, path and query each within
// kLongTextCapacity units) through internet, with no extra headers and the flags
// INTERNET_FLAG_SECURE for https and 0 otherwise, and sends it: what InternetOpenUrlW
// does, but through a connection and a request handle, because Wine's WinINet applies
// time-outs only when they are set on those before the request is sent. The connect and
// send time-outs are the device's defaults (refresh.h); receiveTimeoutMs bounds each
// wait for data; none reaches past kDownloadTimeMs from this call. Follows up to
// kMostRedirects redirects (ERROR_HTTP_REDIRECT_FAILED after that). Returns whether the
// request was sent and its answer's head came; the handles opened are returned either
// way (null where none was), for the caller to close, and on failure GetLastError()
// holds the failed step's error.
bool OpenAddress(HINTERNET internet, const wchar_t* address, DWORD receiveTimeoutMs, HINTERNET* connection,
                 HINTERNET* request);

// Reads the next chunk (up to kPageChunkMax bytes) of the answer OpenAddress opened.
// Fails with ERROR_INTERNET_TIMEOUT once the download's time is spent, ERROR_FILE_TOO_LARGE
// past kMostPageBytes, and ERROR_HTTP_INVALID_SERVER_RESPONSE when the body ends short of
// its Content-Length; else as InternetReadFile.
bool ReadChunk(HINTERNET request, void* buffer, DWORD* received);
