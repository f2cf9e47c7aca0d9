// Lookup of files compiled into the binary (see cmake/Embed.cmake).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace embed {

struct Entry {
  std::string_view key;   // path relative to the repository root
  std::string_view data;  // the file's bytes
};

// A generated, immutable table of entries sorted by key.
class Table {
 public:
  constexpr Table(const Entry* entries, std::size_t size) : entries_(entries, size) {}

  // The bytes stored under `key`, or nothing.
  std::optional<std::string_view> find(std::string_view key) const;

  // Every entry, in ascending byte order of keys.
  std::span<const Entry> entries() const { return entries_; }

 private:
  std::span<const Entry> entries_;
};

}  // namespace embed
