#pragma once
// The two content security policies: production for the embedded interface (sent as a response
// header), development for the interface loaded from the dev server on port 1420.
#include <string>
#include <string_view>

namespace varnel::app {

// The wildcard HTTPS source for the default server's hosting domain:
// "http://localhost:3000" gives "https://*.localhost", "https://bank.example.com" gives
// "https://*.example.com".
std::string wildcard_https_source(std::string_view default_server_url);

std::string production_policy(std::string_view default_server_url);
std::string development_policy(std::string_view default_server_url);

}  // namespace varnel::app
