// User-facing compile errors, the Result type that carries them, and the one
// exception type used for internal aborts (never for user errors).
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "host/tokens.h"

namespace tessera {

// The span of a syntax node: its first and last token.
struct SpanRange {
  SpanId first = kCallSite;
  SpanId last = kCallSite;

  static SpanRange of(SpanId s) { return {s, s}; }
};

struct Error {
  std::string message;
  SpanRange span;
};

// `::core::compile_error! { "message" }`, the leading tokens at the error's
// first span and the brace group and literal at its last span, so that rustc
// underlines the whole node.
TokenStream to_compile_error(const Error& error);

// Either a value or a compile error. Errors are values; no exceptions.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& value() & { return value_.value(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const Error& error() const { return error_; }
  Error&& take_error() { return std::move(error_); }

 private:
  // An optional and an error beside it rather than a std::variant: <variant>
  // and its instantiations for every Result cost compile time in each file.
  std::optional<T> value_;
  Error error_;  // empty when ok()
};

// Thrown for broken internal preconditions that user input cannot reach.
// The C ABI catches it and the host reports a failed expansion with `what()`.
class InternalError : public std::exception {
 public:
  explicit InternalError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

[[noreturn]] inline void internal_abort(std::string message) { throw InternalError(std::move(message)); }

// Rust `unreachable!(msg)` wording: "internal error: entered unreachable code: msg".
[[noreturn]] inline void unreachable_abort(const std::string& message) {
  throw InternalError("internal error: entered unreachable code: " + message);
}

}  // namespace tessera
