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
  // Where the name is defined first, in source order; empty for a
  // using-directive, which clashes on its own.
  std::string first_path;
  std::size_t first_line = 0;
  std::string path;  // a later file that defines it again
  std::size_t line = 0;

  bool operator==(const Clash&) const = default;
};

// Every later definition of a name an earlier file defines, in file order,
// and every using-directive at namespace scope but of the standard library's
// namespaces (it would bring a namespace's names into every later file of its
// batch). A file may define a name more than once (an overload, a declaration
// and its definition), and two files may bring in one entity with the same
// using-declaration: neither clashes.
std::vector<Clash> clashes(const std::vector<Source>& sources);

}  // namespace testnames
