#pragma once
// Errors as values at module edges: every store and service call answers a Result<T>, and the
// HTTP layer maps Error::kind to a status code.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace varnel {

enum class ErrorKind {
  bad_request,        // 400: malformed body, wrong set of ids
  invalid,            // 422: a well-formed request that breaks the bank contract
  unauthorized,       // 401
  forbidden,          // 403
  not_found,          // 404
  conflict,           // 409
  payload_too_large,  // 413
  unsupported_media,  // 415
  too_many_requests,  // 429
  bad_gateway,        // 502: an address we were asked to fetch failed
  internal,           // 500
};

struct Error {
  ErrorKind kind = ErrorKind::internal;
  std::string message;
  std::int64_t retry_after_seconds = 0;  // too_many_requests: when to try again (0: unsaid)
  // conflict: the record as now stored, serialised JSON, answered as the body's "current".
  std::string current_json{};
};

inline Error make_error(ErrorKind kind, std::string message) {
  return Error{kind, std::move(message)};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : value_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(value_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(value_); }
  const T& value() const { return std::get<T>(value_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<Error>(value_); }

 private:
  std::variant<T, Error> value_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace varnel
