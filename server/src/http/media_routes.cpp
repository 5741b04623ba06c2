#include "http/api_server.h"

namespace varnel::http {
void add_media_routes(httplib::Server&, auth::AuthService&, media::MediaStore&,
                      const media::FetchSettings&) {}
}  // namespace varnel::http
