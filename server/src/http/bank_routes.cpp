#include "http/api_server.h"

namespace varnel::http {
void add_bank_routes(httplib::Server&, auth::AuthService&, bank::BankService&) {}
}  // namespace varnel::http
