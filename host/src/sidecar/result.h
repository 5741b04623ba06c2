/*
 * Carries either a value or an error as a return value. Callers test it first and then read the
 * side that is set; wrapping errors in Err keeps the two apart even when both are the same type,
 * as in Result<std::string, std::string>.
 */
#pragma once
// A value or an error, for failures that cross a module edge as values.
#include <optional>
#include <utility>
#include <variant>

namespace varnel {

template <class E>
struct Err {
  E error;
};
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  template <class F>
  Result(Err<F> err) : data_(std::in_place_index<1>, E(std::move(err.error))) {}  // NOLINT

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Needs ok(); std::get throws std::bad_variant_access on the wrong side.
  T& value() { return std::get<0>(data_); }
  const T& value() const { return std::get<0>(data_); }
  E& error() { return std::get<1>(data_); }
  const E& error() const { return std::get<1>(data_); }

 private:
  std::variant<T, E> data_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F>
  Result(Err<F> err) : error_(E(std::move(err.error))) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Needs !ok(): dereferencing the empty optional is undefined.
  E& error() { return *error_; }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace varnel
