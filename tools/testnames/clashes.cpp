/*
 * Finds names defined at namespace scope by more than one source file: each file's scanned
 * definitions are keyed by kind and name, the first file to define a key is remembered, and later
 * files defining it again are reported.
 */
#include "tools/testnames/clashes.hpp"

#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace testnames {

std::vector<Clash> clashes(const std::vector<Source>& sources) {
  using Key = std::pair<Definition::Kind, std::string>;
  struct Place {
    const std::string* path;
    std::size_t line;
    std::string target;
  };
  std::map<Key, Place> first;
  std::vector<Clash> out;
  for (const Source& source : sources) {
    std::set<Key> own;
    for (Definition& d : scan(source.text)) {
      if (d.kind == Definition::Kind::Directive) {
        const std::string_view ns = d.key;
        // A directive for std or std::… passes; any other is reported at once, with no first
        // place.
        if (ns != "std" && !ns.starts_with("std::")) out.push_back(Clash{d.kind, d.key, "", 0, source.path, d.line});
        continue;
      }
      Key key{d.kind, std::move(d.key)};
      // Repeats within one file, such as overloads, count once.
      if (!own.insert(key).second) continue;
      const auto [it, fresh] = first.emplace(key, Place{&source.path, d.line, d.target});
      // A later definition is excused only when both carry the same non-empty target.
      if (fresh || (!d.target.empty() && d.target == it->second.target)) continue;
      out.push_back(Clash{key.first, key.second, *it->second.path, it->second.line, source.path, d.line});
    }
  }
  return out;
}

}  // namespace testnames
