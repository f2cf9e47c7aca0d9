// How the readers of this folder decode one top-level table of a language
// table, and what they do when it does not decode.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/error/error.hpp"
#include "platform/toml/decode.hpp"
#include "plugin-api/texts.hpp"

namespace plugins::config {

// The entry `key` of the language table decoded by `decode`
// (Status(const toml::node&, T&)); `T{}` when the key is absent. A failure
// reads "<label>: <decoder message>" with the key path from the language table
// down; the label defaults to "[<key>] shape".
template <class T, class Decode>
error::Result<T> decode_shape(const toml::table& table, std::string_view key, Decode decode,
                              std::string_view label = {}) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return T{};
  T out{};
  if (auto err = decode(*node, out)) {
    std::string context(label);
    if (context.empty()) {
      context += '[';
      context += key;
      context += "] shape";
    }
    error::Error failure(std::move(*err).in_key(key).text());
    failure.context(std::move(context));
    return failure;
  }
  return out;
}

// The value, or the program stops: the readers of the plugin operations cannot
// return errors, and a table that reached them unchecked is a fault of the
// embedded layers.
template <class T>
T or_stop(error::Result<T> result) {
  if (!result) {
    const auto& chain = result.error().chain();
    std::string detail;
    for (std::size_t i = 1; i < chain.size(); ++i) detail += (i > 1 ? ": " : "") + chain[i];
    api::embedded_fault(chain.front(), detail);
  }
  return std::move(result).value();
}

}  // namespace plugins::config
