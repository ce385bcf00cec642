// Connection discovery: which HTTP proxy the Connection Manager's entries name now.
#pragma once

#include <cstdint>

// Reads the current destination network and its HTTP proxy entry from the registry
// (HKEY_LOCAL_MACHINE, read only) into the settings' proxyType and proxyText; whatever
// cannot be read leaves them as they are. Returns 0 when the proxy key was read and
// closed, else the error code of the step that stopped it.
int32_t ReadConnectionProxy();
