// Names that two source files of one test executable both define.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/testnames/scan.hpp"

namespace testnames {

struct Source {
  std::string path;
  std::string text;
};

struct Clash {
  Definition::Kind kind = Definition::Kind::Name;
  std::string key;
  std::string first_path;  // where the name is defined first, in source order
  std::size_t first_line = 0;
  std::string path;  // a later file that defines it again
  std::size_t line = 0;

  bool operator==(const Clash&) const = default;
};

// Every later definition of a name an earlier file defines, in file order.
// A file may define a name more than once (an overload, a declaration and its
// definition): only other files' definitions clash.
std::vector<Clash> clashes(const std::vector<Source>& sources);

}  // namespace testnames
