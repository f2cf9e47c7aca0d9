// A compiled expression: immutable, cheap to copy (shared), evaluated any
// number of times against activations of the environment it was compiled in.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cel/environment.hpp"
#include "platform/cel/value.hpp"
#include "platform/error/error.hpp"

namespace cel {

namespace detail {
struct Code;
}

class Program {
 public:
  // An empty program, which evaluates to an error; compile() makes real ones.
  Program() = default;

  // The value of the expression, or the evaluation error (an unbound
  // variable, an undefined function, no matching overload, division by
  // zero, overflow ...). The activation must come from the same environment,
  // and tells what an error was given for (Activation::failure).
  error::Result<Value> evaluate(const Activation& activation) const;

  // The variables the expression reads, as declared in the environment
  // ("a.b" when it reads that qualified variable), sorted, without
  // comprehension variables: what a formula depends on.
  const std::vector<std::string>& variables() const;
  // The host functions (not standard functions) the expression calls, sorted.
  const std::vector<std::string>& functions() const;
  // The text it was compiled from.
  std::string_view source() const;

 private:
  friend class Environment;
  explicit Program(std::shared_ptr<const detail::Code> code) : code_(std::move(code)) {}
  std::shared_ptr<const detail::Code> code_;
};

}  // namespace cel
