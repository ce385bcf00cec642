// tickerlet-recipe.exe: the Windows entry point. The command line arrives as UTF-16 and
// is handed on as UTF-8, so that paths, codes and texts of any script work; the standard
// streams carry bytes unchanged (the registry files keep their CRLF, pages their bytes),
// and a console shows the UTF-8 as text.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "recipe.h"

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(recipe::Utf8Of(reinterpret_cast<const char16_t*>(argv[i])));
  // The console's code page is the console's, not this process's: put it back at the end.
  const UINT codePage = GetConsoleOutputCP();
  if (codePage != 0 && codePage != CP_UTF8) SetConsoleOutputCP(CP_UTF8);
  const int status = recipe::RunTool(args);
  std::fflush(stdout);
  std::fflush(stderr);
  if (codePage != 0 && codePage != CP_UTF8) SetConsoleOutputCP(codePage);
  return status;
}
