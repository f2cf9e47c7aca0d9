// The named values of a node or an edge, held compactly: a graph of a large
// code base carries tens of thousands of function nodes with some twenty
// numbers each, so a value costs four to nine bytes here instead of a tree
// node of a hundred.
//
// AttrMap reads like a std::map<std::string, AttrValue>: find, at,
// operator[], emplace, insert_or_assign, erase, contains, size, ==, and
// iteration in ascending byte order of the names, each entry with `first`
// (the name, a std::string) and `second` (the value, an AttrValue). What
// differs:
//   - Iteration and find give the values read-only; change them through the
//     map (insert_or_assign, operator[], erase). `second` of a number lives
//     in the iterator that gave it and holds until that iterator moves or is
//     read again; `first`, and `second` of a text, live as long as the entry.
//   - A change of the map leaves no iterator valid but the ones it returns,
//     as with a vector.
//   - `at` returns the value itself, not a reference into the map.
//   - There is no reverse iteration (std::prev(end()) gives the last entry).
//
// Inside, one allocation holds the whole map. Names that the program itself
// writes on nodes (the measured counts, the catalogue's metrics, coupling
// values and the plugins' common attributes) are numbers into a fixed table;
// any other name is kept as its own text. A map of such known names only
// holds a bit per name that it has, integers that fit 32 bits in 32 bits and
// other values in 64; a map with names of its own holds a 32-bit word per
// name beside a 64-bit word per value. A text value is held apart. The table
// is only a way of storing: any name can be stored, and reads, writes and
// compares the same.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace api {

// One named value of a node or an edge. The order of the alternatives is the
// order in which a reader tries them: boolean, integer, double, text.
using AttrValue = std::variant<bool, std::int64_t, double, std::string>;

// A name looked up once, for code that stores the same names on many
// nodes: a number into the table of known names, or the name itself.
class AttrKey {
 public:
  explicit AttrKey(std::string_view name);
  std::string_view text() const;
  // Whether the name is one the map stores as a number (the compact form).
  bool known() const;

 private:
  friend class AttrMap;
  std::uint32_t id_;
  std::string own_;
};

class AttrMap {
 public:
  // An entry as iteration gives it.
  struct Entry {
    const std::string& first;
    const AttrValue& second;
  };
  class const_iterator;
  using iterator = const_iterator;
  using key_type = std::string;
  using mapped_type = AttrValue;
  using value_type = Entry;
  using size_type = std::size_t;

  // The target of operator[]: assigning stores under the name.
  class Ref {
   public:
    Ref& operator=(AttrValue v);
    operator AttrValue() const;

   private:
    friend class AttrMap;
    Ref(AttrMap& map, std::string_view name) : map_(map), key_(name) {}
    AttrMap& map_;
    AttrKey key_;
  };

  AttrMap() noexcept = default;
  // Entries in any order; of two with one name the first stays, as in a
  // std::map built from a list.
  AttrMap(std::initializer_list<std::pair<std::string, AttrValue>> entries);
  AttrMap(const AttrMap& other);
  AttrMap(AttrMap&& other) noexcept : block_(std::exchange(other.block_, 0)) {}
  AttrMap& operator=(const AttrMap& other);
  AttrMap& operator=(AttrMap&& other) noexcept;
  ~AttrMap();

  const_iterator begin() const;
  const_iterator end() const;
  const_iterator cbegin() const;
  const_iterator cend() const;

  bool empty() const { return size() == 0; }
  size_type size() const;

  const_iterator find(std::string_view name) const;
  const_iterator find(const AttrKey& key) const;
  bool contains(std::string_view name) const;
  size_type count(std::string_view name) const { return contains(name) ? 1 : 0; }
  // The value under `name`; std::out_of_range when there is none.
  AttrValue at(std::string_view name) const;

  // The value under `name`, created as `false` when there is none, to be
  // read or assigned.
  Ref operator[](std::string_view name);

  // Stores the value, replacing one under the same name; true when the name
  // is new.
  std::pair<const_iterator, bool> insert_or_assign(std::string_view name, AttrValue value);
  std::pair<const_iterator, bool> insert_or_assign(const AttrKey& key, AttrValue value);
  // Stores the value unless the name is there already; true when stored.
  std::pair<const_iterator, bool> emplace(std::string_view name, AttrValue value);
  std::pair<const_iterator, bool> try_emplace(std::string_view name, AttrValue value = AttrValue{});

  size_type erase(std::string_view name);
  size_type erase(const AttrKey& key);
  // Removes the entry; the iterator to the one after it.
  const_iterator erase(const_iterator pos);
  void clear();

  // Room for `n` entries without another allocation, and the room given
  // back that the entries do not use.
  void reserve(size_type n);
  void shrink_to_fit();

  friend bool operator==(const AttrMap& a, const AttrMap& b);
  friend void PrintTo(const AttrMap& map, std::ostream* os);

 private:
  struct Probe;
  struct View;
  Probe probe(std::string_view name) const;
  Probe probe(const AttrKey& key) const;
  View view(std::uint32_t index) const;
  // The position of the probe's name, or where it would go; whether found.
  std::pair<std::uint32_t, bool> locate(const Probe& p) const;
  std::pair<const_iterator, bool> put(const Probe& p, AttrValue&& value, bool replace);
  void remove(std::uint32_t index);
  const std::string& name_at(std::uint32_t index) const;
  // The map of known names only turned into the map with name words.
  void to_named();

  // The block; its lowest bit set for a map of known names only.
  std::uintptr_t block_ = 0;
};

class AttrMap::const_iterator {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = Entry;
  using difference_type = std::ptrdiff_t;
  using reference = const Entry&;
  using pointer = const Entry*;

  const_iterator() = default;
  const_iterator(const const_iterator& other) : map_(other.map_), index_(other.index_) {}
  const_iterator& operator=(const const_iterator& other) {
    map_ = other.map_;
    index_ = other.index_;
    seen_ = UINT32_MAX;
    return *this;
  }

  const Entry& operator*() const {
    // `first` and `second` are read again and again of one entry.
    return seen_ == index_ && entry_ ? *entry_ : fill();
  }
  const Entry* operator->() const { return &**this; }
  const_iterator& operator++() {
    ++index_;
    return *this;
  }
  const_iterator operator++(int) {
    const_iterator was = *this;
    ++index_;
    return was;
  }
  const_iterator& operator--() {
    --index_;
    return *this;
  }
  const_iterator operator--(int) {
    const_iterator was = *this;
    --index_;
    return was;
  }
  friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }

 private:
  friend class AttrMap;
  const_iterator(const AttrMap* map, std::uint32_t index) : map_(map), index_(index) {}
  const Entry& fill() const;

  const AttrMap* map_ = nullptr;
  std::uint32_t index_ = 0;
  // What the last dereference gave: a number's value (one of each kind, so
  // that a value is set in place), and the entry.
  mutable AttrValue bool_ = false;
  mutable AttrValue int_ = std::int64_t{0};
  mutable AttrValue double_ = 0.0;
  mutable std::optional<Entry> entry_;
  mutable const std::string* known_ = nullptr;  // the table of known names, once needed
  // The entry of the last dereference, and where it was found in a map of
  // known names only (name number, places in the two parts), so that the
  // next entry is found from there.
  mutable std::uint32_t seen_ = UINT32_MAX;
  mutable std::uint32_t seen_id_ = 0;
  mutable std::uint32_t seen_narrow_ = 0;
  mutable std::uint32_t seen_wide_ = 0;
};

}  // namespace api
