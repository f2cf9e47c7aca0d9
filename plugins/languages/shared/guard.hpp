// One file's analysis, guarded: an exception it throws (a fault of the code
// met on this file's text) ends the language's analysis with an error that
// names the file, as every other failure of a plugin does, never the
// program by an abort.
//
//   error::Result<Scan> scan = shared::analysing(path, [&] { return scan_file(path); });
//
// Running out of memory is not this file's fault: std::bad_alloc passes on,
// to end the run as out of memory.
#pragma once

#include <exception>
#include <new>
#include <string_view>
#include <type_traits>

#include "platform/error/error.hpp"

namespace plugins::shared {

// "analysing <path>: <what>", the path shown as every path is and the
// exception's text escaped.
error::Error analysis_fault(std::string_view file, std::string_view what);

namespace detail {
template <class T>
struct AsResult {
  using type = error::Result<T>;
};
template <class T>
struct AsResult<error::Result<T>> {
  using type = error::Result<T>;
};
}  // namespace detail

// Runs `analyse()` and returns what it returns as an error::Result (a
// Result stays as it is, nothing becomes Result<void>); an exception it
// throws comes back as the error of `analysis_fault`.
template <class Analyse>
auto analysing(std::string_view file, Analyse&& analyse) ->
    typename detail::AsResult<std::invoke_result_t<Analyse&>>::type {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Analyse&>>) {
      analyse();
      return {};
    } else {
      return analyse();
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& thrown) {
    return analysis_fault(file, thrown.what());
  } catch (...) {
    return analysis_fault(file, "an exception of unknown type");
  }
}

}  // namespace plugins::shared
