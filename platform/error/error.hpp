// An error value with a chain of context messages, and the Result type that
// carries either a value or such an error. Failures are returned, not thrown,
// across library boundaries; each layer adds its context on the way up, and
// the program's entry prints the chain, outermost first, joined by ": ".
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace error {

class Error {
 public:
  explicit Error(std::string message) { chain_.push_back(std::move(message)); }
  // An error with a code: what it stands for beyond its words, for the layer
  // that made it to know it again when it comes back (0: none). Context
  // added on the way up keeps it.
  Error(std::string message, std::uint32_t code) : code_(code) { chain_.push_back(std::move(message)); }

  // Wraps the error in an outer context ("building the effective config for
  // language rust"); the context comes first when the chain is printed.
  Error context(std::string outer) && {
    chain_.insert(chain_.begin(), std::move(outer));
    return std::move(*this);
  }
  Error& context(std::string outer) & {
    chain_.insert(chain_.begin(), std::move(outer));
    return *this;
  }

  // Outermost context first, the root cause last.
  const std::vector<std::string>& chain() const { return chain_; }
  // The root cause alone.
  const std::string& cause() const { return chain_.back(); }
  std::uint32_t code() const { return code_; }
  // The chain joined by ": ".
  std::string message() const {
    std::string out;
    for (size_t i = 0; i < chain_.size(); ++i) {
      if (i) out += ": ";
      out += chain_[i];
    }
    return out;
  }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::vector<std::string> chain_;
  std::uint32_t code_ = 0;
};

// Either a T or an Error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error err) : v_(std::in_place_index<1>, std::move(err)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  Error& error() & { assert(!ok()); return std::get<1>(v_); }
  const Error& error() const& { assert(!ok()); return std::get<1>(v_); }
  Error&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

  // Adds an outer context to an error; a value passes through.
  Result context(std::string outer) && {
    if (!ok()) std::get<1>(v_).context(std::move(outer));
    return std::move(*this);
  }

 private:
  std::variant<T, Error> v_;
};

// Success without a value.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error err) : err_(std::move(err)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  Error& error() & { assert(failed_); return err_; }
  const Error& error() const& { assert(failed_); return err_; }
  Error&& error() && { assert(failed_); return std::move(err_); }

  Result context(std::string outer) && {
    if (failed_) err_.context(std::move(outer));
    return std::move(*this);
  }

 private:
  Error err_{std::string()};
  bool failed_ = false;
};

}  // namespace error
