// The keys of a tsconfig.json's `compilerOptions.paths` ("~/*", "@acme/*",
// "$lib"), found by the specifier they hold. A key that ends with "*" holds
// every specifier that begins with what comes before the "*" (its prefix,
// which may be empty); another key holds the specifier that is the key
// itself. A file may hold a hundred thousand keys and a tree thousands of
// imports under them: a look-up costs the length of the specifier times the
// logarithm of the number of keys, never a pass over the keys. The index
// keeps its own copy of each key's text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plugins::ecmascript {

class KeyIndex {
 public:
  // A key found, and its position in the list the index was built from.
  struct Key {
    std::string text;
    std::size_t at = 0;

    friend bool operator==(const Key&, const Key&) = default;
  };

  KeyIndex() = default;
  // The keys, in order; of two equal keys the first is kept. A key whose
  // "*" is not its last character is taken as one without "*": it holds
  // itself alone.
  explicit KeyIndex(const std::vector<std::string_view>& keys);

  // The key without "*" that is `specifier` itself; none when there is
  // none.
  const Key* exact(std::string_view specifier) const;
  // The key ending with "*" whose prefix is the longest that `specifier`
  // begins with; none when there is none.
  const Key* longest_prefix(std::string_view specifier) const;
  // The key the compiler takes for `specifier`: the one that is the
  // specifier itself, else the one with the longest prefix it begins with.
  const Key* find(std::string_view specifier) const;

  bool empty() const { return exact_.empty() && prefixed_.empty(); }

  friend bool operator==(const KeyIndex&, const KeyIndex&) = default;

 private:
  // By text.
  std::vector<Key> exact_;
  // By prefix (the text less its "*"); the order of the texts differs
  // ("a!b*" comes before "a*", "a" before "a!b").
  std::vector<Key> prefixed_;
};

}  // namespace plugins::ecmascript
