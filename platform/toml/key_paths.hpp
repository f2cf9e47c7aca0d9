// The statements of a TOML document that may lead to given key paths, taken
// out of its text without parsing the rest.
//
// A document may hold megabytes under keys its reader never looks at
// (`a.b1.c.d = 1`, a key after another), and parsing it whole costs far
// more than the reader's use of it. So its text is read once, statement by
// statement, in time linear in its length, and only the statements whose key
// paths may lead to a wanted one (a prefix of one, the path itself, or,
// where the path says so, a key below it) are kept, each with the table
// header it stands under; what the reader wants is then parsed from that
// text, which holds the same values for those paths. Keys are read byte by
// byte and values skipped by their lexical form, not checked: a string by
// scanner.hpp's rule; any other value as the one pass over the text's
// structure (structure.hpp) follows it from where it starts: a scalar up to
// a blank, a line's end, a comment or the mark that ends a list, an array or
// an inline table to where it closes, across lines too, up to kMostNested
// arrays and inline tables open, as the parser reads them. This reader
// judges the order of keys, values and the marks between them. A document
// the parser rejects for what lies elsewhere may pass here. A statement that
// cannot be read fails the whole document, naming its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace tomlio {

// One key of a key path: this key, any key, or any of a list of keys.
class KeyStep {
 public:
  constexpr KeyStep(std::string_view key) : kind_(Kind::key), key_(key) {}
  constexpr KeyStep(const char* key) : KeyStep(std::string_view(key)) {}
  static constexpr KeyStep any() { return KeyStep(Kind::any, {}); }
  // `keys` must outlive the step.
  static constexpr KeyStep any_of(std::span<const std::string_view> keys) { return KeyStep(Kind::any_of, keys); }

  constexpr bool matches(std::string_view key) const {
    switch (kind_) {
      case Kind::key: return key == key_;
      case Kind::any: return true;
      case Kind::any_of:
        for (const std::string_view one : keys_) {
          if (key == one) return true;
        }
        return false;
    }
    return false;
  }

 private:
  enum class Kind : unsigned char { key, any, any_of };
  constexpr KeyStep(Kind kind, std::span<const std::string_view> keys) : kind_(kind), keys_(keys) {}

  Kind kind_;
  std::string_view key_;
  std::span<const std::string_view> keys_;
};

// What a key path reaches below its last key: nothing, or every key there
// (the table the path names, whole).
enum class Below : unsigned char { nothing, everything };

// A key path a reader wants, one key after another.
struct KeyPath {
  template <std::size_t N>
  constexpr KeyPath(const KeyStep (&path)[N], Below below = Below::nothing) : steps(path), below(below) {}

  std::span<const KeyStep> steps;
  Below below;
};

// What is kept of a document.
struct KeepOptions {
  std::size_t most = SIZE_MAX;  // bytes kept, at most
  // Whether every table header that may lead to a path is kept too, when no
  // statement under it is: the tables the kept text makes are then those of
  // the document, empty ones and each element of an array of tables
  // included.
  bool headers = false;
  std::string_view root_key = {};  // a key of the root whose presence is told
};

struct KeptStatements {
  std::string text;           // the statements kept, under their headers: TOML
  bool has_root_key = false;  // whether any key or header begins with the root key asked of
};

// The bytes kept past the bound: the error's message.
inline constexpr std::string_view kKeptOverBound = "the keys looked at exceed the bound of their bytes";

// The statements of `text` that may lead to one of `paths` (the first 32);
// fails when a statement cannot be read ("line 3: a string that does not
// end", "line 9: values nested more than 256 deep") or when those kept would
// exceed the bound (kKeptOverBound), which `over_bound` tells from the rest.
struct StatementsRead {
  error::Result<KeptStatements> kept;
  bool over_bound = false;
};
StatementsRead statements_toward(std::string_view text, std::span<const KeyPath> paths,
                                 const KeepOptions& options = {});

}  // namespace tomlio
