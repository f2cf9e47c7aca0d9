// The graph records that plugins emit and every later stage reads: a node, an
// edge, and the named values both carry. Plain values; they check nothing
// about their content (unique ids, valid references are the builders' task).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plugin-api/attr_map.hpp"
#include "plugin-api/shared_text.hpp"

namespace api {

// A text that nearly every record leaves empty, held apart: an empty one
// costs a pointer and no allocation. Compares, copies and reads as the text.
class RareText {
 public:
  RareText() = default;
  RareText(const RareText& other) : text_(other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr) {}
  RareText(RareText&&) noexcept = default;
  RareText& operator=(const RareText& other) {
    if (this != &other) text_ = other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr;
    return *this;
  }
  RareText& operator=(RareText&&) noexcept = default;
  RareText& operator=(std::string_view text) {
    text_ = text.empty() ? nullptr : std::make_unique<std::string>(text);
    return *this;
  }

  bool empty() const { return text_ == nullptr; }
  void clear() { text_.reset(); }
  std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  operator std::string_view() const { return view(); }

  friend bool operator==(const RareText& a, const RareText& b) { return a.view() == b.view(); }
  friend bool operator==(const RareText& a, std::string_view b) { return a.view() == b; }

 private:
  std::unique_ptr<std::string> text_;
};

struct Node {
  std::string id;
  std::string kind;
  std::string name;
  std::optional<std::string> parent;
  AttrMap attributes;
  // A file node whose path is not valid UTF-8 has a repaired id that names
  // no file; the path it was found at, as raw bytes, is kept here so the file
  // can be read again to measure it. Empty when the id is the path. It never
  // reaches a snapshot.
  RareText found_path = {};

  friend bool operator==(const Node&, const Node&) = default;
};

// An edge names its ends and its kind by SharedText: a graph holds many
// edges over few ids (a package's fan-out links each importing file to each
// of its files), and the edges that name one id share its characters when
// they are made from one SharedText (copied, not made again from a string).
struct Edge {
  SharedText source;
  SharedText target;
  SharedText kind;
  std::optional<std::uint32_t> line;
  AttrMap attributes;

  friend bool operator==(const Edge&, const Edge&) = default;
};

}  // namespace api
