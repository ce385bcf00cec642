// OpenPath: std::fopen of a UTF-8 path; on Windows _wfopen of its UTF-16 form.
#include "options.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace recipe {

std::FILE* OpenPath(const std::string& path, const char* mode) {
#ifdef _WIN32
  const std::u16string name = Utf16Of(path);
  const std::string modeText = mode;
  return _wfopen(reinterpret_cast<const wchar_t*>(name.c_str()), std::wstring(modeText.begin(), modeText.end()).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace recipe
