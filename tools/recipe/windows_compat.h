// What the tool uses of glibc's C library that the Windows one lacks: memmem. Included
// ahead of every source of the Windows build.
#pragma once

#include <cstddef>
#include <cstring>

// The first occurrence of needle (m bytes) in haystack (n bytes), or null.
inline void* memmem(const void* haystack, size_t n, const void* needle, size_t m) {
  if (m == 0) return const_cast<void*>(haystack);
  const char* h = static_cast<const char*>(haystack);
  const char* const end = h + n;
  const char first = *static_cast<const char*>(needle);
  while (static_cast<size_t>(end - h) >= m) {
    h = static_cast<const char*>(std::memchr(h, first, static_cast<size_t>(end - h) - m + 1));
    if (!h) return nullptr;
    if (std::memcmp(h, needle, m) == 0) return const_cast<char*>(h);
    ++h;
  }
  return nullptr;
}
