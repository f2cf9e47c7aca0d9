#include "tools/testnames/clashes.hpp"

#include <map>
#include <set>
#include <utility>

namespace testnames {

std::vector<Clash> clashes(const std::vector<Source>& sources) {
  using Key = std::pair<Definition::Kind, std::string>;
  struct Place {
    const std::string* path;
    std::size_t line;
  };
  std::map<Key, Place> first;
  std::vector<Clash> out;
  for (const Source& source : sources) {
    std::set<Key> own;
    for (Definition& d : scan(source.text)) {
      Key key{d.kind, std::move(d.key)};
      if (!own.insert(key).second) continue;
      const auto [it, fresh] = first.emplace(key, Place{&source.path, d.line});
      if (fresh) continue;
      out.push_back(Clash{key.first, key.second, *it->second.path, it->second.line, source.path, d.line});
    }
  }
  return out;
}

}  // namespace testnames
