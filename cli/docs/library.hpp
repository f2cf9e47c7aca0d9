// The document library compiled into the program: Markdown documents under
// docs/plugins/ of the tree, one folder per corpus ("base", "python", "rust",
// "ts"), each entry keyed by folder, "/", document ID and ".md"
// ("base/ADP.md"). The entries are a view of the embedded texts, in byte
// order of their paths; nothing is copied or allocated.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "platform/embed/embed.hpp"

namespace cli::docs {

struct DocEntry {
  std::string_view path;  // "base/ADP.md"
  std::string_view text;
};

// The library's entries in path order.
class DocLibrary {
 public:
  class iterator {
   public:
    using value_type = DocEntry;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(const embed::Entry* at) : at_(at) {}
    DocEntry operator*() const;
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++at_;
      return old;
    }
    friend bool operator==(const iterator&, const iterator&) = default;

   private:
    const embed::Entry* at_ = nullptr;
  };

  explicit DocLibrary(std::span<const embed::Entry> entries) : entries_(entries) {}
  iterator begin() const { return iterator(entries_.data()); }
  iterator end() const { return iterator(entries_.data() + entries_.size()); }
  std::size_t size() const { return entries_.size(); }

  // The text stored under exactly this path (case-sensitive), or nothing.
  std::optional<std::string_view> find(std::string_view path) const;

 private:
  std::span<const embed::Entry> entries_;
};

// The folder of the tree the library is embedded from, with its slash.
inline constexpr std::string_view kLibraryFolder = "docs/plugins/";

// The program's library.
DocLibrary embedded_docs();

// The base document ID of a path: the part between "base/" and ".md";
// nothing for a path of any other shape.
std::optional<std::string_view> base_doc_id(std::string_view path);

}  // namespace cli::docs
