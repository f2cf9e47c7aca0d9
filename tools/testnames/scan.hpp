// The names a C++ source file defines or brings in at namespace scope, read
// from its tokens without a compiler. The test files of one executable
// compile in batches (one translation unit each), where a name one file keeps
// to itself (anonymous namespace, `static`, a using-declaration) meets the
// same name from another file: a second definition, an overload that wins
// silently, or a class whose inline members the linker takes from the other
// file. `testnames` refuses such pairs before anything is compiled.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testnames {

struct Definition {
  enum class Kind {
    Name,       // class, enum, enumerator, function, variable, using-declaration
    Test,       // a GoogleTest case ("Suite.Name") or instantiation ("Prefix/Suite")
    Directive,  // `using namespace` at namespace scope
  };
  Kind kind = Kind::Name;
  // Name: the name qualified by its named namespaces ("cli::check::node");
  // anonymous namespaces are left out, their names meet the enclosing ones.
  // Directive: the namespace it names, as written.
  std::string key;
  // A using-declaration's entity as written ("check_testing::file_node");
  // empty for a definition.
  std::string target;
  std::size_t line = 0;

  bool operator==(const Definition&) const = default;
};

// Definitions in source order. Declarations that define nothing (prototypes,
// `extern`, forward declarations) and definitions of members out of their
// class are left out, and so are aliases (`using X =`, `typedef`, namespace
// aliases): two of one type are allowed, two of different types are a
// compiler error. The reading is forgiving: text it cannot place is skipped,
// never reported.
std::vector<Definition> scan(std::string_view source);

}  // namespace testnames
