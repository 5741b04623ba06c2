#pragma once
// The failure of a database call, whichever the database. Store code throws it (as SqliteError or
// PgError) and turns it into an internal Error at the store's edge with catch_store_errors.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/result.h"

namespace varnel::store {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs `body`, answering a database failure or unreadable stored JSON as an internal Error.
template <class Body>
auto catch_store_errors(Body&& body) -> std::invoke_result_t<Body&> {
  try {
    return body();
  } catch (const StoreError& e) {
    return Error{ErrorKind::internal, e.what()};
  } catch (const nlohmann::json::exception& e) {
    return Error{ErrorKind::internal, std::string("stored JSON: ") + e.what()};
  }
}

}  // namespace varnel::store
