// A text that its copies share: the ends and the kind of a graph edge.
//
// A package imported by many files gives an edge from each of them to each
// of its files, so a graph may hold millions of edges over a few thousand
// ids. An edge names its ends by SharedText: a copy takes a reference to the
// same characters, not a copy of them, so an id costs its characters once
// however many edges name it. Texts of up to seven bytes (edge kinds such as
// "uses") are held inside the word itself and cost no allocation at all.
//
// A SharedText is made from a std::string, a std::string_view or a string
// literal, reads as a std::string_view (and offers the read-only members of
// one: size, find, starts_with, substr, ...), converts to a std::string (a
// copy of its characters), and compares, orders and hashes as its text. It never changes: assigning gives it another text.
// A view of it lives as long as the SharedText it was taken from is not
// changed or destroyed, as a view of a std::string does (a short text lives
// in the object itself, so moving that object also ends the view).
//
// Two texts made apart from equal characters do not share them: copy the
// one you have, or draw equal texts from one SharedTexts.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace api {

class SharedText {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  SharedText() noexcept = default;
  SharedText(std::string_view text);  // NOLINT: made from any text
  SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}
  SharedText(const SharedText& other) noexcept : word_(other.word_) { retain(); }
  SharedText(SharedText&& other) noexcept : word_(std::exchange(other.word_, kInline)) {}
  SharedText& operator=(const SharedText& other) noexcept {
    SharedText copy(other);
    swap(copy);
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    SharedText taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~SharedText() { release(); }

  void swap(SharedText& other) noexcept { std::swap(word_, other.word_); }

  std::string_view view() const noexcept {
    if (word_ & kInline) return {reinterpret_cast<const char*>(&word_) + 1, (word_ & 0xff) >> 1};
    const Block* b = block();
    return {b->chars(), b->size};
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: reads as its text
  // A copy of the characters, for code that wants a std::string of its own.
  operator std::string() const { return std::string(view()); }  // NOLINT

  // Whether two texts share their characters (or are both short and equal,
  // or both empty): equal texts that need no comparison of characters.
  bool same(const SharedText& other) const noexcept { return word_ == other.word_; }

  // The read-only members of std::string_view.
  const char* data() const noexcept { return view().data(); }
  std::size_t size() const noexcept { return view().size(); }
  std::size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return word_ == kInline; }
  std::string_view::const_iterator begin() const noexcept { return view().begin(); }
  std::string_view::const_iterator end() const noexcept { return view().end(); }
  char operator[](std::size_t i) const noexcept { return view()[i]; }
  char front() const noexcept { return view().front(); }
  char back() const noexcept { return view().back(); }
  std::string_view substr(std::size_t pos = 0, std::size_t n = npos) const { return view().substr(pos, n); }
  int compare(std::string_view other) const noexcept { return view().compare(other); }
  std::size_t find(std::string_view s, std::size_t pos = 0) const noexcept { return view().find(s, pos); }
  std::size_t find(char c, std::size_t pos = 0) const noexcept { return view().find(c, pos); }
  std::size_t rfind(std::string_view s, std::size_t pos = npos) const noexcept { return view().rfind(s, pos); }
  std::size_t rfind(char c, std::size_t pos = npos) const noexcept { return view().rfind(c, pos); }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool starts_with(char c) const noexcept { return view().starts_with(c); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
  bool ends_with(char c) const noexcept { return view().ends_with(c); }
  bool contains(std::string_view s) const noexcept { return find(s) != npos; }
  std::string str() const { return std::string(view()); }

  // Comparisons with every kind of text, each exact, so that none is
  // ambiguous between two conversions.
  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.word_ == b.word_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) noexcept {
    return a.word_ == b.word_ ? std::strong_ordering::equal : a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }
  friend std::strong_ordering operator<=>(const SharedText& a, const std::string& b) noexcept {
    return a.view() <=> std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const SharedText& a, const char* b) noexcept {
    return a.view() <=> std::string_view(b);
  }

  // Joined with another text, as a std::string.
  friend std::string operator+(const SharedText& a, const SharedText& b) { return join(a.view(), b.view()); }
  friend std::string operator+(const SharedText& a, std::string_view b) { return join(a.view(), b); }
  friend std::string operator+(std::string_view a, const SharedText& b) { return join(a, b.view()); }
  friend std::string operator+(const SharedText& a, const std::string& b) { return join(a.view(), b); }
  friend std::string operator+(const std::string& a, const SharedText& b) { return join(a, b.view()); }
  friend std::string operator+(const SharedText& a, const char* b) { return join(a.view(), b); }
  friend std::string operator+(const char* a, const SharedText& b) { return join(a, b.view()); }

  friend std::ostream& operator<<(std::ostream& os, const SharedText& text);

 private:
  // The characters of a longer text, after a count of the texts that share
  // them and their number.
  struct Block {
    std::atomic<std::size_t> refs;
    std::size_t size;
    const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };

  // The word's lowest bit: set for a short text held in the word (its
  // length in the next three bits, its bytes in the word's other seven; the
  // empty text is the short text of none), clear for a pointer to a Block
  // (never odd).
  static constexpr std::uintptr_t kInline = 1;
  static constexpr std::size_t kInlineMax = sizeof(std::uintptr_t) - 1;

  Block* block() const noexcept { return reinterpret_cast<Block*>(word_); }
  void retain() const noexcept {
    if (!(word_ & kInline)) block()->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (!(word_ & kInline) && block()->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) free_block();
  }
  void free_block() noexcept;
  static std::string join(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
  }

  std::uintptr_t word_ = kInline;
};

inline void swap(SharedText& a, SharedText& b) noexcept { a.swap(b); }

struct SharedTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  std::size_t operator()(const SharedText& text) const noexcept { return (*this)(text.view()); }
  std::size_t operator()(const std::string& text) const noexcept { return (*this)(std::string_view(text)); }
};

struct SharedTextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

// Equal texts drawn from one pool share their characters: a reader or a
// rewriter that makes the same text again and again (the ends of edges read
// back from a snapshot, ids made relative) draws them from a pool.
class SharedTexts {
 public:
  // The pool's text equal to `text`, made the first time it is asked for.
  SharedText get(std::string_view text);
  // The pool's text equal to `text`: `text` itself the first time.
  SharedText get(const SharedText& text);
  // The pool's text equal to `text`, if it has one.
  const SharedText* find(std::string_view text) const {
    const auto found = texts_.find(text);
    return found == texts_.end() ? nullptr : &*found;
  }

 private:
  std::unordered_set<SharedText, SharedTextHash, SharedTextEqual> texts_;
};

}  // namespace api

template <>
struct std::hash<api::SharedText> {
  std::size_t operator()(const api::SharedText& text) const noexcept { return api::SharedTextHash{}(text); }
};
