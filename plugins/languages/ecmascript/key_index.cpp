#include "plugins/languages/ecmascript/key_index.hpp"

#include <algorithm>

namespace plugins::ecmascript {
namespace {

std::string_view prefix_of_key(const KeyIndex::Key& key) {
  return std::string_view(key.text).substr(0, key.text.size() - 1);
}

// Sorts `keys` by `text_of` and keeps the first of equal texts.
template <typename TextOf>
void sort_keys(std::vector<KeyIndex::Key>& keys, TextOf text_of) {
  std::stable_sort(keys.begin(), keys.end(),
                   [&](const KeyIndex::Key& a, const KeyIndex::Key& b) { return text_of(a) < text_of(b); });
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [&](const KeyIndex::Key& a, const KeyIndex::Key& b) { return text_of(a) == text_of(b); }),
             keys.end());
}

}  // namespace

KeyIndex::KeyIndex(const std::vector<std::string_view>& keys) {
  for (std::size_t at = 0; at < keys.size(); ++at) {
    const std::string_view key = keys[at];
    const bool prefixed = key.ends_with('*') && key.find('*') == key.size() - 1;
    (prefixed ? prefixed_ : exact_).push_back(Key{std::string(key), at});
  }
  sort_keys(exact_, [](const Key& key) { return std::string_view(key.text); });
  sort_keys(prefixed_, prefix_of_key);
}

const KeyIndex::Key* KeyIndex::exact(std::string_view specifier) const {
  const auto found = std::lower_bound(exact_.begin(), exact_.end(), specifier,
                                      [](const Key& key, std::string_view text) { return key.text < text; });
  return found != exact_.end() && found->text == specifier ? &*found : nullptr;
}

const KeyIndex::Key* KeyIndex::longest_prefix(std::string_view specifier) const {
  // The prefixes that begin with the specifier's first `length` characters
  // lie together, the one that is those characters alone first; each
  // further character narrows them by that character alone, compared as
  // the sort compares it (unsigned).
  auto low = prefixed_.begin();
  auto high = prefixed_.end();
  const Key* longest = nullptr;
  for (std::size_t length = 0; low != high; ++length) {
    if (low->text.size() - 1 == length) longest = &*low++;
    if (length == specifier.size()) break;
    const auto at = [length](const Key& key) { return static_cast<unsigned char>(key.text[length]); };
    const unsigned char next = static_cast<unsigned char>(specifier[length]);
    low = std::partition_point(low, high, [&](const Key& key) { return at(key) < next; });
    high = std::partition_point(low, high, [&](const Key& key) { return at(key) == next; });
  }
  return longest;
}

const KeyIndex::Key* KeyIndex::find(std::string_view specifier) const {
  const Key* key = exact(specifier);
  return key != nullptr ? key : longest_prefix(specifier);
}

}  // namespace plugins::ecmascript
