// tickerlet-recipe: explains, finds and checks the catalogue's recipes on quote pages.
#include <curl/curl.h>

#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int status = recipe::RunTool(std::vector<std::string>(argv + 1, argv + argc));
  curl_global_cleanup();
  return status;
}
