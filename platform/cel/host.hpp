// Host functions: functions that the application registers by name and that
// expressions call like standard functions. A host function pulls its
// arguments one at a time; each is evaluated only when asked for, so an
// argument a function never asks for is never evaluated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cel/value.hpp"
#include "platform/error/error.hpp"

namespace cel {

namespace detail {
class Machine;
struct HostSite;
}  // namespace detail

class HostArgs {
 public:
  // The next argument, which must be a double: an int or any other kind is a
  // type error, a missing argument an argument-count error, and an argument
  // whose evaluation fails gives that failure.
  error::Result<double> number();
  // The next argument, which must be a string. The text stays valid until
  // the host function returns.
  error::Result<std::string_view> text();
  // The next argument, of any kind.
  error::Result<Value> value();

  // Takes `steps` from the evaluation's step budget for work of the
  // function's own (a search through a long list), or stops the evaluation
  // when fewer are left.
  void charge(uint64_t steps);

  // Number of arguments written at the call, asked for or not.
  size_t size() const;
  // The function's name, for messages.
  std::string_view function() const;

 private:
  friend class detail::Machine;
  HostArgs(detail::Machine& machine, const detail::HostSite& site, std::string_view name)
      : machine_(&machine), site_(&site), name_(name) {}
  // Evaluates the next argument: nullptr with `err` set when it is missing or
  // fails.
  const Value* next(error::Result<Value>* err);

  // The code of the error of an argument whose evaluation failed: this and
  // the argument's number.
  static constexpr uint32_t kFailedArgument = 0x63656c00;
  // The error value of the argument whose failure `error` is, as next()
  // handed it to the function (its code names the argument); none for any
  // other error.
  const Value* failed_argument(const error::Error& error) const;

  detail::Machine* machine_;
  const detail::HostSite* site_;
  std::string_view name_;
  uint32_t next_ = 0;
  // The arguments whose evaluation failed, by their number: the error the
  // call gives when the function passes one of those failures on.
  std::vector<std::pair<uint32_t, Value>> failed_;
};

// Returns a value (typically a double or a bool) or an error, which becomes
// an evaluation error of the expression (absorbed by && and || like any).
using HostFunction = std::function<error::Result<Value>(HostArgs&)>;

}  // namespace cel
