// varnel-server entry point: parses settings and serves the API and the built interface.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "http/health.h"

int main(int argc, char** argv) {
  std::string host = "127.0.0.1";
  int port = 3000;
  std::string web_dir;
  int first = 1;
  if (argc > 1 && std::string_view(argv[1]) == "serve") {
    first = 2;
  }
  for (int i = first; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << "usage: varnel-server [serve] [--host ADDR] [--port N] [--data-dir DIR] [--web-dir DIR]\n";
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << "varnel-server: missing value for " << arg << "\n";
      return 2;
    }
    if (arg == "--host") {
      host = argv[++i];
    } else if (arg == "--port") {
      port = std::atoi(argv[++i]);
    } else if (arg == "--data-dir") {
      ++i;  // storage arrives with the bank; accepted so scripts can pass it already
    } else if (arg == "--web-dir") {
      web_dir = argv[++i];
    } else {
      std::cerr << "varnel-server: unknown option " << arg << "\n";
      return 2;
    }
  }
  httplib::Server server;
  varnel::http::add_health_route(server, "0.3.0");
  if (!web_dir.empty() && !server.set_mount_point("/", web_dir)) {
    std::cerr << "varnel-server: cannot serve " << web_dir << "\n";
    return 1;
  }
  std::cerr << "varnel-server listening on http://" << host << ":" << port << "\n";
  return server.listen(host, port) ? 0 : 1;
}
