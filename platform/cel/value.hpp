// CEL values: a 16-byte tagged union. Scalars (null, bool, int, uint, double,
// type, duration, timestamp) live inline; strings, bytes, lists, maps and
// errors live in reference-counted heap blocks, so copying any value is a
// constant-time operation and constant strings or lists of a program are
// shared, never copied, by the evaluations that read them. A list value may
// also share another list's block less one of its items
// (Value::list_without), which is how a host binds "all but this one" of a
// long list for each of many evaluations without copying it each time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cel {

// Heap kinds come last (from kString on): see Value::is_heap().
enum class Kind : uint8_t {
  kNull,
  kBool,
  kInt,
  kUint,
  kDouble,
  kType,
  kDuration,
  kTimestamp,
  kString,
  kBytes,
  kList,
  kMap,
  kError,  // only inside the evaluator; a result never carries it
};

// The runtime types that a `type` value names.
enum class TypeId : uint8_t {
  kNullType,
  kBool,
  kInt,
  kUint,
  kDouble,
  kString,
  kBytes,
  kList,
  kMap,
  kType,
  kDuration,
  kTimestamp,
};

// "int", "list", "null_type", "google.protobuf.Duration" ...
std::string_view type_name(TypeId id);
// The runtime type of a value of this kind (kError has none: kNullType).
TypeId type_of(Kind kind);
// Name of a kind as error messages show it ("int", "string", "error").
std::string_view kind_name(Kind kind);

// What an error value says failed: a name the evaluation found bound to
// nothing, a variable it read or a function it called, or anything else.
enum class Fault : uint8_t { kOther, kUnboundVariable, kUnboundFunction };

class Value;
class ListItems;

namespace detail {
struct Heap {
  mutable std::atomic<uint32_t> refs{1};
};
struct TextData : Heap {
  std::string text;  // string (UTF-8), bytes, or error message
};
struct ListData : Heap {
  std::vector<Value> items;
};
struct MapData;
}  // namespace detail

class Value {
 public:
  Value() noexcept { v_.i = 0; }
  Value(const Value& o) noexcept : kind_(o.kind_), aux_(o.aux_), v_(o.v_) { retain(); }
  Value(Value&& o) noexcept : kind_(o.kind_), aux_(o.aux_), v_(o.v_) {
    o.kind_ = Kind::kNull;
  }
  Value& operator=(const Value& o) noexcept {
    if (this != &o) {
      o.retain();
      release();
      kind_ = o.kind_;
      aux_ = o.aux_;
      v_ = o.v_;
    }
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      release();
      kind_ = o.kind_;
      aux_ = o.aux_;
      v_ = o.v_;
      o.kind_ = Kind::kNull;
    }
    return *this;
  }
  ~Value() { release(); }

  // --- construction -------------------------------------------------------
  static Value null() { return Value(); }
  static Value from_bool(bool b) {
    Value v(Kind::kBool);
    v.v_.b = b;
    return v;
  }
  static Value from_int(int64_t i) {
    Value v(Kind::kInt);
    v.v_.i = i;
    return v;
  }
  static Value from_uint(uint64_t u) {
    Value v(Kind::kUint);
    v.v_.u = u;
    return v;
  }
  static Value from_double(double d) {
    Value v(Kind::kDouble);
    v.v_.d = d;
    return v;
  }
  static Value from_type(TypeId id) {
    Value v(Kind::kType);
    v.v_.i = static_cast<int64_t>(id);
    return v;
  }
  // A duration or timestamp: whole seconds and nanoseconds of the same sign
  // (duration) or 0..999,999,999 (timestamp). Range checks are the caller's.
  static Value from_duration(int64_t seconds, int32_t nanos) {
    Value v(Kind::kDuration);
    v.v_.i = seconds;
    v.aux_ = nanos;
    return v;
  }
  static Value from_timestamp(int64_t seconds, int32_t nanos) {
    Value v(Kind::kTimestamp);
    v.v_.i = seconds;
    v.aux_ = nanos;
    return v;
  }
  static Value from_string(std::string text) { return text_value(Kind::kString, std::move(text)); }
  static Value from_bytes(std::string bytes) { return text_value(Kind::kBytes, std::move(bytes)); }
  static Value from_list(std::vector<Value> items);
  static Value from_strings(std::span<const std::string> items);
  // The items of `list` but the one at `index`, sharing the list's block
  // (no item is copied). An index past the end leaves the list whole; a
  // value that is not a list is returned as it is.
  static Value list_without(const Value& list, size_t index);
  // A map from entries; a key of a kind maps do not allow (only bool, int,
  // uint and string) or a repeated key gives an error value instead.
  static Value from_map(std::vector<std::pair<Value, Value>> entries);
  static Value error(std::string message) { return text_value(Kind::kError, std::move(message)); }
  // An error of a variable read or a function called that is bound to
  // nothing: `index` is its place among the environment's variables or
  // functions.
  static Value unbound_error(std::string message, Fault fault, uint32_t index);

  // --- inspection ---------------------------------------------------------
  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }
  bool is_bool() const { return kind_ == Kind::kBool; }
  bool is_int() const { return kind_ == Kind::kInt; }
  bool is_uint() const { return kind_ == Kind::kUint; }
  bool is_double() const { return kind_ == Kind::kDouble; }
  bool is_string() const { return kind_ == Kind::kString; }
  bool is_bytes() const { return kind_ == Kind::kBytes; }
  bool is_list() const { return kind_ == Kind::kList; }
  bool is_map() const { return kind_ == Kind::kMap; }
  bool is_type() const { return kind_ == Kind::kType; }
  bool is_error() const { return kind_ == Kind::kError; }
  // What an error says failed, and the place of the name bound to nothing
  // among the environment's variables or functions (0 for kOther).
  Fault fault() const { return is_error() ? static_cast<Fault>(aux_ & 3) : Fault::kOther; }
  uint32_t fault_index() const { return is_error() ? static_cast<uint32_t>(aux_) >> 2 : 0; }
  bool is_number() const {
    return kind_ == Kind::kInt || kind_ == Kind::kUint || kind_ == Kind::kDouble;
  }

  // Each accessor requires the matching kind.
  bool as_bool() const { return v_.b; }
  int64_t as_int() const { return v_.i; }
  uint64_t as_uint() const { return v_.u; }
  double as_double() const { return v_.d; }
  TypeId as_type() const { return static_cast<TypeId>(v_.i); }
  int64_t seconds() const { return v_.i; }  // duration, timestamp
  int32_t nanos() const { return aux_; }    // duration, timestamp
  // String, bytes or error text; empty for other kinds.
  std::string_view text() const {
    return is_text() ? std::string_view(static_cast<const detail::TextData*>(v_.p)->text)
                     : std::string_view();
  }
  ListItems items() const;               // list; empty for other kinds
  const detail::MapData& map() const;    // map only
  size_t map_size() const;               // map; 0 for other kinds
  // Map lookup with CEL key equality (1, 1u and 1.0 find the same entry);
  // nullptr when absent or when this is not a map.
  const Value* find(const Value& key) const;

  // The value's runtime type.
  TypeId type() const { return type_of(kind_); }

  // The heap block of a string, bytes, list, map or error (shared by its
  // copies), nullptr for the other kinds: tells a value built anew from
  // one passed on.
  const void* block() const { return is_heap() ? v_.p : nullptr; }
  // The bytes that block holds, its own and those of its text or of its
  // item slots (not the blocks its items hold in turn): what building it
  // allocated. 0 for the other kinds.
  uint64_t block_bytes() const;

  // Internal: the unique owner of a list or map may grow it in place (not
  // a list that leaves out an item of its block).
  bool unique() const {
    return is_heap() && aux_ == 0 && v_.p->refs.load(std::memory_order_acquire) == 1;
  }
  detail::ListData* mutable_list() { return static_cast<detail::ListData*>(v_.p); }
  detail::MapData* mutable_map();

 private:
  explicit Value(Kind k) : kind_(k) { v_.i = 0; }
  static Value text_value(Kind k, std::string text);
  bool is_heap() const { return kind_ >= Kind::kString; }
  bool is_text() const {
    return kind_ == Kind::kString || kind_ == Kind::kBytes || kind_ == Kind::kError;
  }
  void retain() const {
    if (is_heap()) v_.p->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() {
    if (is_heap() && v_.p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
  }
  void destroy();

  Kind kind_ = Kind::kNull;
  // Duration and timestamp: the nanoseconds. List: 0, or 1 + the index of
  // the item of the block that the value leaves out. Error: its Fault in
  // the two low bits, the index of the name bound to nothing above them.
  int32_t aux_ = 0;
  union {
    bool b;
    int64_t i;
    uint64_t u;
    double d;
    detail::Heap* p;
  } v_;
};

static_assert(sizeof(Value) == 16);

// The items of a list value, in order: its block's items, less the one the
// value leaves out, if any. Indexing and iterating cost what they cost on a
// span.
class ListItems {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = const Value*;
    using reference = const Value&;

    iterator() = default;
    // `at` is not `skip`; `skip` is null when no item is left out.
    iterator(const Value* at, const Value* skip) : at_(at), skip_(skip) {}
    reference operator*() const { return *at_; }
    pointer operator->() const { return at_; }
    iterator& operator++() {
      if (++at_ == skip_) ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    const Value* at_ = nullptr;
    const Value* skip_ = nullptr;
  };

  ListItems() = default;
  // All of `block` but the item at `skip` (none when `skip` is past the end).
  ListItems(std::span<const Value> block, size_t skip)
      : block_(block), skip_(skip < block.size() ? skip : block.size()) {}

  size_t size() const { return skip_ < block_.size() ? block_.size() - 1 : block_.size(); }
  bool empty() const { return size() == 0; }
  const Value& operator[](size_t i) const { return block_[i < skip_ ? i : i + 1]; }
  iterator begin() const {
    if (skip_ == block_.size()) return iterator(block_.data(), nullptr);
    const Value* skip = block_.data() + skip_;
    return iterator(skip_ == 0 ? skip + 1 : block_.data(), skip);
  }
  iterator end() const { return iterator(block_.data() + block_.size(), nullptr); }

  // Copies the items to the end of `out`: the block's run, or two runs
  // around the item left out, each copied as a span is.
  void append_to(std::vector<Value>& out) const {
    const size_t cut = skip_ < block_.size() ? skip_ : block_.size();
    out.insert(out.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(cut));
    if (cut < block_.size()) out.insert(out.end(), block_.begin() + static_cast<std::ptrdiff_t>(cut) + 1, block_.end());
  }

 private:
  std::span<const Value> block_;
  size_t skip_ = 0;
};

namespace detail {
// Entries in insertion order, with a hash index once the map grows past a
// handful of entries.
struct MapData : Heap {
  std::vector<std::pair<Value, Value>> entries;
  std::vector<int32_t> index;  // open addressing, -1 = empty; empty while small

  const Value* find(const Value& key) const;
  // False when an equal key is already present.
  bool insert(Value key, Value value);

 private:
  void rebuild_index();
  size_t probe_start(size_t hash) const { return hash & (index.size() - 1); }
};
}  // namespace detail

// Whether a value of this kind may be a map key (bool, int, uint, string).
bool is_key_kind(Kind kind);

// Heterogeneous CEL equality: numbers compare by value across int, uint and
// double (NaN equals nothing), lists element-wise, maps by key set and values,
// values of different kinds are unequal.
bool equals(const Value& a, const Value& b);

// Result of an ordering comparison.
enum class Order : uint8_t { kLess, kEqual, kGreater, kUnordered /* NaN */, kIncomparable };
// Orders bool, int, uint, double (also across the three numeric kinds),
// string and bytes (by bytes), duration and timestamp; anything else is
// kIncomparable.
Order compare(const Value& a, const Value& b);

// equals, taking one unit of `allowance` for each element or map entry it
// compares and each 64 bytes of text (lists may share their items, so a
// short list can stand for a great many elements); nothing when the
// allowance runs out first.
std::optional<bool> equals_within(const Value& a, const Value& b, uint64_t& allowance);

// Readable rendering for messages and tests: 1, 2u, 1.5, "s", b"\x00",
// [1, 2], {"k": 1}, int, duration("1.5s"), timestamp("...Z"), error("...").
std::string debug_string(const Value& v);

// Shortest text that reads back as the same double ("1.5", "1e+21").
std::string format_double(double d);

}  // namespace cel
