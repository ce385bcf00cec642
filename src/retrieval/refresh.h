// Item refresh: brings one slot's value and change up to date from its quote page.
#pragma once

#include <cstdint>

// Time-outs the device's WinINet applies by default; Wine's sets none, so they are
// given explicitly to every request.
constexpr uint32_t kConnectTimeoutMs = 60000;
constexpr uint32_t kSendTimeoutMs = 30000;
constexpr uint32_t kReceiveTimeoutMs = 30000;

// The longest one slot's download takes, from its first request to its last byte,
// whatever the server does; past it the download has failed.
constexpr uint32_t kDownloadTimeMs = 60000;

// Downloads the page of the slot's catalogue row (direct, or through the proxy that
// connection discovery names) chunk by chunk into the PageBuffer and scans every chunk.
// Silent: a failed step leaves the slot's texts as they were. What the attempt came to,
// and WinINet's error where the download failed, is kept for the refresh report
// (g.slotOutcome, g.slotError). The download runs on a thread of its own, which the
// refresh gives up after limitMs (tests take less than the download's time).
void RefreshItem(int32_t slot, uint32_t limitMs = kDownloadTimeMs);
