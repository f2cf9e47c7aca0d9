/*
 * Stores attribute names with values in one malloc'd block, reached through `block_`, whose low
 * bit says which of two layouts the block has. The masked layout holds only names from the known
 * list: a presence bit per name number, 32-bit slots for integers that fit, and 64-bit words with
 * kind bytes for other values, all in number order. The named layout holds any names in name
 * order: a word per entry packing the name's number with its value kind, a value word, and
 * optional pointers to texts of unlisted names. `put` turns a masked block into a named one when
 * the first unlisted name arrives, and only `clear` resets the block. Text values live in separate
 * heap AttrValues owned by the map; `const_iterator::fill` builds the entry an iterator shows.
 */
#include "plugin-api/attr_map.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace api {
namespace {

// The names stored as numbers: what the program writes on many nodes. Any
// other name is stored as text, so this list decides compactness only. A
// map of known names only has a bit for each of the first 64.
constexpr std::string_view kKnownNames[] = {
    // Measured counts.
    "eta1", "eta2", "n1", "n2", "spaces", "branches", "cognitive", "exits", "args", "closures", "sloc", "lloc",
    "cloc", "blank", "tloc", "span_sloc",
    // The catalogue's derived metrics, coupling values and cycles.
    "cyclomatic", "length", "vocabulary", "volume", "effort", "mi", "mi_sei", "bugs", "time", "hk", "fan_in",
    "fan_out", "fan_out_external", "cycle",
    // The plugins' own node and edge attributes.
    "loc", "visibility", "external", "path", "crate", "version", "items", "unsafe", "derives", "macros", "attrs",
    "imports", "types", "traits", "headings", "max_depth", "code_lines", "links", "broken_links", "weight", "full",
    "owner", "n"};
static_assert(std::size(kKnownNames) <= 64, "a map of known names has a bit for each");

// The known names in byte order; a name's number is its place here, so
// numbers order as their names do.
const std::vector<std::string>& known_names() {
  // Sorting and dropping repeats gives each listed name one number, lets `known_id` binary-search,
  // and makes comparing two numbers agree with comparing their texts.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v(std::begin(kKnownNames), std::end(kKnownNames));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }();
  return names;
}

// The number shared by every unlisted name; shifted left by two it still fits a 32-bit name word,
// and it is far above every listed number, so `id < 64` in `put` means "listed".
constexpr std::uint32_t kOwnName = (1u << 30) - 1;

std::uint32_t known_id(std::string_view name) {
  const std::vector<std::string>& names = known_names();
  // A lower-bound search, then an exact check: "n" is found at its sorted place, while "nn" lands
  // on a different name and gets kOwnName.
  const auto it = std::lower_bound(names.begin(), names.end(), name,
                                   [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
  return it != names.end() && *it == name ? static_cast<std::uint32_t>(it - names.begin()) : kOwnName;
}

// --- values ---

// A value's kind is the index of its AttrValue alternative.
constexpr std::uint32_t kBool = 0, kInt = 1, kDouble = 2, kText = 3;

// A value as stored: its kind and one word; a text is a value of its own
// that the word points to.
struct Word {
  std::uint32_t kind;
  std::uint64_t bits;
};

// A text word's bits are the address of a heap AttrValue holding the string; the map owns it and
// frees it through `release`.
const AttrValue* text_of(std::uint64_t bits) {
  return reinterpret_cast<const AttrValue*>(static_cast<std::uintptr_t>(bits));
}

// Consumes `v`: a bool becomes 0 or 1, integers and doubles keep their bit patterns, and a string
// is moved into a new heap AttrValue whose address becomes the word.
Word encode(AttrValue&& v) {
  const auto kind = static_cast<std::uint32_t>(v.index());
  switch (kind) {
    case kBool: return {kind, std::get<bool>(v) ? 1u : 0u};
    case kInt: return {kind, std::bit_cast<std::uint64_t>(std::get<std::int64_t>(v))};
    case kDouble: return {kind, std::bit_cast<std::uint64_t>(std::get<double>(v))};
    default: return {kind, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(new AttrValue(std::move(v))))};
  }
}

// A text gets its own heap copy so each map frees only what it owns; other kinds copy their bits.
std::uint64_t clone(Word w) {
  if (w.kind != kText) return w.bits;
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(new AttrValue(*text_of(w.bits))));
}

void release(Word w) {
  if (w.kind == kText) delete text_of(w.bits);
}

void decode(Word w, AttrValue& out) {
  switch (w.kind) {
    case kBool: out = w.bits != 0; break;
    case kInt: out = std::bit_cast<std::int64_t>(w.bits); break;
    case kDouble: out = std::bit_cast<double>(w.bits); break;
    default: out = *text_of(w.bits); break;
  }
}

// Doubles compare as numbers, so 0.0 matches -0.0 and a NaN matches nothing; texts compare by
// content, not by address.
bool same_value(Word a, Word b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case kDouble: return std::bit_cast<double>(a.bits) == std::bit_cast<double>(b.bits);
    case kText: return *text_of(a.bits) == *text_of(b.bits);
    default: return a.bits == b.bits;
  }
}

// An integer that a map of known names holds in 32 bits.
bool narrow(Word w) {
  if (w.kind != kInt) return false;
  // For example, 2147483647 stays narrow but 2147483648 or any non-integer goes to the wide part
  // of a map of known names.
  const auto v = std::bit_cast<std::int64_t>(w.bits);
  return v >= INT32_MIN && v <= INT32_MAX;
}

unsigned char* checked(void* p) {
  // Every malloc and realloc result used as a new block passes here, so a failed allocation throws
  // instead of yielding a null block.
  if (!p) throw std::bad_alloc();
  return static_cast<unsigned char*>(p);
}

// --- the map with name words ---
//
// A header, then `capacity` name words (the name's number or kOwnName above
// two bits of value kind), value words and, when the map holds names of its
// own, text pointers (null for known names).

namespace named {

struct Header {
  // Entries in use, counted from the front of each part.
  std::uint32_t size;
  std::uint32_t capacity;  // the high bit: names of its own
};
constexpr std::uint32_t kOwnFlag = 1u << 31;

// The value words start after the name words, rounded up to 8 bytes: capacity 4 gives 8+16=24,
// capacity 5 gives 8+20=28, rounded to 32.
std::size_t values_at(std::uint32_t cap) { return (sizeof(Header) + 4 * std::size_t{cap} + 7) & ~std::size_t{7}; }
std::size_t names_at(std::uint32_t cap) { return values_at(cap) + 8 * std::size_t{cap}; }
std::size_t bytes(std::uint32_t cap, bool own) { return names_at(cap) + (own ? sizeof(std::string*) * cap : 0); }

Header& header(unsigned char* b) { return *reinterpret_cast<Header*>(b); }
const Header& header(const unsigned char* b) { return *reinterpret_cast<const Header*>(b); }
std::uint32_t capacity(const unsigned char* b) { return header(b).capacity & ~kOwnFlag; }
bool has_own(const unsigned char* b) { return (header(b).capacity & kOwnFlag) != 0; }
std::uint32_t* words(unsigned char* b) { return reinterpret_cast<std::uint32_t*>(b + sizeof(Header)); }
const std::uint32_t* words(const unsigned char* b) {
  return reinterpret_cast<const std::uint32_t*>(b + sizeof(Header));
}
std::uint64_t* values(unsigned char* b) { return reinterpret_cast<std::uint64_t*>(b + values_at(capacity(b))); }
const std::uint64_t* values(const unsigned char* b) {
  return reinterpret_cast<const std::uint64_t*>(b + values_at(capacity(b)));
}
std::string** names(unsigned char* b) { return reinterpret_cast<std::string**>(b + names_at(capacity(b))); }
std::string* const* names(const unsigned char* b) {
  return reinterpret_cast<std::string* const*>(b + names_at(capacity(b)));
}

// The low two bits of a name word are the value's kind; the number sits above them.
Word word(const unsigned char* b, std::uint32_t i) { return {words(b)[i] & 3, values(b)[i]}; }

// The block with room for `cap` entries (and texts for names of their own
// when `own`); a null block becomes an empty one.
unsigned char* resize(unsigned char* b, std::uint32_t cap, bool own) {
  // A new block has no entries; its text pointers are left unset because there are none to read
  // yet.
  if (!b) {
    b = checked(std::malloc(bytes(cap, own)));
    header(b) = {0, cap | (own ? kOwnFlag : 0)};
    return b;
  }
  const std::uint32_t n = header(b).size;
  const std::uint32_t old_cap = capacity(b);
  const bool old_own = has_own(b);
  const std::size_t size = bytes(cap, own);
  // Growing means the value and text parts must move to higher offsets after realloc; shrinking
  // means they move down before realloc, so no part is lost at either step.
  if (size >= bytes(old_cap, old_own)) {
    b = checked(std::realloc(b, size));
    // The parts move up: the last part first, so none overwrites another.
    if (old_own) std::memmove(b + names_at(cap), b + names_at(old_cap), sizeof(std::string*) * n);
    std::memmove(b + values_at(cap), b + values_at(old_cap), 8 * std::size_t{n});
    header(b).capacity = cap | (own ? kOwnFlag : 0);
    // A block that gains a text-pointer part marks existing entries as listed names with null
    // pointers.
    if (own && !old_own) std::fill_n(names(b), n, nullptr);
  } else {
    // The parts move down, the first part first; then the end is given back.
    std::memmove(b + values_at(cap), b + values_at(old_cap), 8 * std::size_t{n});
    if (old_own) std::memmove(b + names_at(cap), b + names_at(old_cap), sizeof(std::string*) * n);
    header(b).capacity = cap | (own ? kOwnFlag : 0);
    // When the smaller realloc fails the block stays larger but already laid out for the new
    // capacity, which still fits.
    if (void* smaller = std::realloc(b, size)) b = static_cast<unsigned char*>(smaller);
  }
  return b;
}

}  // namespace named

// --- the map of known names only ---
//
// A header with a bit per known name that has a value and a bit per name
// whose value is wide, then the narrow values (integers that fit 32 bits),
// the wide values (64-bit words) and the kind of each wide value, each part
// in name order.

namespace masked {

// Bit i of `present` is set when the name numbered i has a value; a `wide` bit is set only
// together with its `present` bit. The caps fit a byte because there are at most 64 names.
struct Header {
  std::uint64_t present;
  std::uint64_t wide;
  std::uint8_t narrow_cap;
  std::uint8_t wide_cap;
};

constexpr std::uint32_t kMaxNames = 64;

// Wide values start after the narrow slots, rounded up to 8 bytes; the kind bytes follow the wide
// values, one per wide capacity slot.
std::size_t wide_at(std::uint32_t ncap) { return (sizeof(Header) + 4 * std::size_t{ncap} + 7) & ~std::size_t{7}; }
std::size_t kinds_at(std::uint32_t ncap, std::uint32_t wcap) { return wide_at(ncap) + 8 * std::size_t{wcap}; }
std::size_t bytes(std::uint32_t ncap, std::uint32_t wcap) { return kinds_at(ncap, wcap) + wcap; }

Header& header(unsigned char* b) { return *reinterpret_cast<Header*>(b); }
const Header& header(const unsigned char* b) { return *reinterpret_cast<const Header*>(b); }
std::uint32_t* narrows(unsigned char* b) { return reinterpret_cast<std::uint32_t*>(b + sizeof(Header)); }
const std::uint32_t* narrows(const unsigned char* b) {
  return reinterpret_cast<const std::uint32_t*>(b + sizeof(Header));
}
std::uint64_t* wides(unsigned char* b) { return reinterpret_cast<std::uint64_t*>(b + wide_at(header(b).narrow_cap)); }
const std::uint64_t* wides(const unsigned char* b) {
  return reinterpret_cast<const std::uint64_t*>(b + wide_at(header(b).narrow_cap));
}
std::uint8_t* kinds(unsigned char* b) { return b + kinds_at(header(b).narrow_cap, header(b).wide_cap); }
const std::uint8_t* kinds(const unsigned char* b) { return b + kinds_at(header(b).narrow_cap, header(b).wide_cap); }

// `id` must be below 64, because a 64-bit shift is undefined; `locate` returns early for larger
// numbers before reaching this.
std::uint64_t below(std::uint32_t id) { return (std::uint64_t{1} << id) - 1; }
// The bits set, counted in a few instructions where the processor's own
// count may be missing.
[[gnu::always_inline]] inline std::uint32_t count(std::uint64_t x) {
  // Counts bits in pairs, then nibbles, then bytes, and finally sums the bytes with one multiply
  // whose top byte is the total.
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<std::uint32_t>((x * 0x0101010101010101u) >> 56);
}
std::uint32_t size(const unsigned char* b) { return count(header(b).present); }
std::uint32_t narrow_count(const unsigned char* b) { return count(header(b).present & ~header(b).wide); }
std::uint32_t wide_count(const unsigned char* b) { return count(header(b).present & header(b).wide); }
bool is_wide(const unsigned char* b, std::uint32_t id) { return (header(b).wide >> id) & 1; }
// Where a name's value is (or would go) in its part.
std::uint32_t narrow_index(const unsigned char* b, std::uint32_t id) {
  return count(header(b).present & ~header(b).wide & below(id));
}
std::uint32_t wide_index(const unsigned char* b, std::uint32_t id) {
  return count(header(b).present & header(b).wide & below(id));
}

// The number of the name of the entry at `index`.
std::uint32_t id_at(const unsigned char* b, std::uint32_t index) {
  std::uint64_t bits = header(b).present;
  while (index-- > 0) bits &= bits - 1;
  return static_cast<std::uint32_t>(std::countr_zero(bits));
}

Word word(const unsigned char* b, std::uint32_t id) {
  if (!is_wide(b, id)) {
    // The narrow slot is read as a signed 32-bit value, so negative integers sign-extend back to
    // 64 bits.
    const auto v = static_cast<std::int32_t>(narrows(b)[narrow_index(b, id)]);
    return {kInt, std::bit_cast<std::uint64_t>(std::int64_t{v})};
  }
  const std::uint32_t w = wide_index(b, id);
  return {kinds(b)[w], wides(b)[w]};
}

// The block with room for `ncap` narrow and `wcap` wide values; a null
// block becomes an empty one.
unsigned char* resize(unsigned char* b, std::uint32_t ncap, std::uint32_t wcap) {
  // Always copies into a fresh block and frees the old one; callers never ask for fewer slots than
  // the part holds.
  unsigned char* to = checked(std::malloc(bytes(ncap, wcap)));
  header(to) = {0, 0, static_cast<std::uint8_t>(ncap), static_cast<std::uint8_t>(wcap)};
  if (b) {
    header(to).present = header(b).present;
    header(to).wide = header(b).wide;
    std::memcpy(narrows(to), narrows(b), 4 * std::size_t{narrow_count(b)});
    std::memcpy(wides(to), wides(b), 8 * std::size_t{wide_count(b)});
    std::memcpy(kinds(to), kinds(b), wide_count(b));
    std::free(b);
  }
  return to;
}

// 0 grows to 4, 4 to 7, 7 to 11, and growth stops at 64, the most names a masked map can hold.
std::uint32_t grown(std::uint32_t cap) { return std::min(kMaxNames, std::max(4u, cap + cap / 2 + 1)); }

// Takes the value of `id` out of its part, releasing a text.
void take_out(unsigned char* b, std::uint32_t id) {
  if (!is_wide(b, id)) {
    std::uint32_t* v = narrows(b);
    // The index and count are taken while the name's own bits are still set, so `n - i - 1` counts
    // the values after it.
    const std::uint32_t i = narrow_index(b, id), n = narrow_count(b);
    std::memmove(v + i, v + i + 1, 4 * std::size_t{n - i - 1});
  } else {
    std::uint64_t* v = wides(b);
    std::uint8_t* k = kinds(b);
    const std::uint32_t i = wide_index(b, id), n = wide_count(b);
    release({k[i], v[i]});
    std::memmove(v + i, v + i + 1, 8 * std::size_t{n - i - 1});
    std::memmove(k + i, k + i + 1, n - i - 1);
  }
  header(b).present &= ~(std::uint64_t{1} << id);
  header(b).wide &= ~(std::uint64_t{1} << id);
}

// Puts the value of an absent `id` into its part, which has room.
void put_in(unsigned char* b, std::uint32_t id, Word w) {
  // The caller must have checked that `id` is absent and its part has a free slot; the index
  // counts only values of the same width below `id`.
  const std::uint64_t bit = std::uint64_t{1} << id;
  if (narrow(w)) {
    std::uint32_t* v = narrows(b);
    const std::uint32_t i = narrow_index(b, id), n = narrow_count(b);
    std::memmove(v + i + 1, v + i, 4 * std::size_t{n - i});
    v[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::bit_cast<std::int64_t>(w.bits)));
    header(b).present |= bit;
  } else {
    std::uint64_t* v = wides(b);
    std::uint8_t* k = kinds(b);
    const std::uint32_t i = wide_index(b, id), n = wide_count(b);
    std::memmove(v + i + 1, v + i, 8 * std::size_t{n - i});
    std::memmove(k + i + 1, k + i, n - i);
    v[i] = w.bits;
    k[i] = static_cast<std::uint8_t>(w.kind);
    header(b).present |= bit;
    header(b).wide |= bit;
  }
}

}  // namespace masked

// Blocks come from malloc, which aligns them to more than one byte, so the low bit is free to
// carry the layout tag.
unsigned char* raw(std::uintptr_t block) { return reinterpret_cast<unsigned char*>(block & ~std::uintptr_t{1}); }
bool is_masked(std::uintptr_t block) { return (block & 1) != 0; }
std::uintptr_t tag_masked(unsigned char* b) { return reinterpret_cast<std::uintptr_t>(b) | 1; }
std::uintptr_t tag_named(unsigned char* b) { return reinterpret_cast<std::uintptr_t>(b); }

}  // namespace

// --- AttrKey ---

AttrKey::AttrKey(std::string_view name) : id_(known_id(name)) {
  // Only an unlisted name keeps its text; a listed one is found again by its number.
  if (id_ == kOwnName) own_ = name;
}

bool AttrKey::known() const { return id_ != kOwnName; }

std::string_view AttrKey::text() const { return id_ == kOwnName ? std::string_view(own_) : known_names()[id_]; }

// --- AttrMap ---

struct AttrMap::Probe {
  std::uint32_t id;
  std::string_view text;
};

// One entry as stored: the name's number and, for a name of its own, its
// text; the value's word.
struct AttrMap::View {
  std::uint32_t id;
  const std::string* own;
  std::uint32_t kind;
  std::uint64_t bits;
};

AttrMap::Probe AttrMap::probe(std::string_view name) const {
  const std::uint32_t id = known_id(name);
  // A listed name's view points into the static list, so the probe never refers to the caller's
  // buffer for it.
  return {id, id == kOwnName ? name : std::string_view(known_names()[id])};
}

AttrMap::Probe AttrMap::probe(const AttrKey& key) const { return {key.id_, key.text()}; }

AttrMap::View AttrMap::view(std::uint32_t index) const {
  const unsigned char* b = raw(block_);
  if (is_masked(block_)) {
    // Finding the masked entry at `index` clears `index` bits, so the cost grows with the index;
    // iteration avoids this through `fill`.
    const std::uint32_t id = masked::id_at(b, index);
    const Word w = masked::word(b, id);
    return {id, nullptr, w.kind, w.bits};
  }
  const std::uint32_t id = named::words(b)[index] >> 2;
  const Word w = named::word(b, index);
  // In a named block, listed names have no text pointer; only `kOwnName` entries use the text
  // part.
  return {id, id == kOwnName ? named::names(b)[index] : nullptr, w.kind, w.bits};
}

AttrMap::AttrMap(std::initializer_list<std::pair<std::string, AttrValue>> entries) {
  for (const auto& [name, value] : entries) emplace(name, value);
}

AttrMap::AttrMap(const AttrMap& other) {
  if (other.empty()) return;
  const unsigned char* from = raw(other.block_);
  // The copy is built in a local map whose counts grow with each owned value, so if a clone
  // throws, its destructor frees exactly what it holds.
  AttrMap copy;
  if (is_masked(other.block_)) {
    const std::uint32_t nw = masked::wide_count(from);
    unsigned char* to = masked::resize(nullptr, masked::narrow_count(from), nw);
    copy.block_ = tag_masked(to);
    std::memcpy(masked::narrows(to), masked::narrows(from), 4 * std::size_t{masked::narrow_count(from)});
    // The wide values join one at a time, so that a failure leaves a map
    // that owns what it holds.
    masked::header(to).present = masked::header(from).present & ~masked::header(from).wide;
    for (std::uint32_t i = 0, id = 0; i < nw; ++i, ++id) {
      while (!((masked::header(from).present & masked::header(from).wide) >> id & 1)) ++id;
      const Word w{masked::kinds(from)[i], masked::wides(from)[i]};
      masked::wides(to)[i] = clone(w);
      masked::kinds(to)[i] = static_cast<std::uint8_t>(w.kind);
      masked::header(to).present |= std::uint64_t{1} << id;
      masked::header(to).wide |= std::uint64_t{1} << id;
    }
  } else {
    const std::uint32_t n = named::header(from).size;
    const bool own = named::has_own(from);
    unsigned char* to = named::resize(nullptr, n, own);
    copy.block_ = tag_named(to);
    for (std::uint32_t i = 0; i < n; ++i) {
      named::words(to)[i] = named::words(from)[i];
      named::values(to)[i] = clone(named::word(from, i));
      // The text pointer is nulled and the entry counted before its text is copied, so a throw
      // while copying leaves a null pointer that `clear` can delete.
      if (own) named::names(to)[i] = nullptr;
      named::header(to).size = i + 1;
      if (own && named::names(from)[i]) named::names(to)[i] = new std::string(*named::names(from)[i]);
    }
  }
  // The local map is left empty, so its destructor frees nothing.
  block_ = std::exchange(copy.block_, 0);
}

AttrMap& AttrMap::operator=(const AttrMap& other) {
  // Builds a full copy first, then moves it in, so a failed copy leaves this map unchanged.
  if (this != &other) *this = AttrMap(other);
  return *this;
}

AttrMap& AttrMap::operator=(AttrMap&& other) noexcept {
  if (this != &other) {
    // This map's own texts and block are freed before it takes the other's block, which leaves the
    // other empty.
    clear();
    block_ = std::exchange(other.block_, 0);
  }
  return *this;
}

AttrMap::~AttrMap() { clear(); }

AttrMap::size_type AttrMap::size() const {
  if (!block_) return 0;
  return is_masked(block_) ? masked::size(raw(block_)) : named::header(raw(block_)).size;
}

AttrMap::const_iterator AttrMap::begin() const { return const_iterator(this, 0); }
AttrMap::const_iterator AttrMap::end() const { return const_iterator(this, static_cast<std::uint32_t>(size())); }
AttrMap::const_iterator AttrMap::cbegin() const { return begin(); }
AttrMap::const_iterator AttrMap::cend() const { return end(); }

const std::string& AttrMap::name_at(std::uint32_t index) const {
  const View v = view(index);
  return v.own ? *v.own : known_names()[v.id];
}

std::pair<std::uint32_t, bool> AttrMap::locate(const Probe& p) const {
  const std::uint32_t n = static_cast<std::uint32_t>(size());
  // An empty map has nowhere to look; new entries go at index 0.
  if (n == 0) return {0, false};
  const unsigned char* b = raw(block_);
  if (is_masked(block_)) {
    // A name that is no bit here is in no map of known names; where it would
    // go matters only once the map has name words.
    if (p.id >= masked::kMaxNames) return {n, false};
    const std::uint64_t bits = masked::header(b).present;
    // The index is the number of present names below the probe: present 0b1011 and probe number 3
    // gives index 2, found because bit 3 is set.
    return {masked::count(bits & masked::below(p.id)), ((bits >> p.id) & 1) != 0};
  }
  // Below zero: the entry's name sorts before the probe's.
  auto compare = [&](std::uint32_t i) {
    const std::uint32_t id = named::words(b)[i] >> 2;
    // Two listed names compare by number, which orders as their texts do; any unlisted name
    // compares by text, keeping one order for both kinds.
    if (id != kOwnName && p.id != kOwnName) return id < p.id ? -1 : (id > p.id ? 1 : 0);
    return std::string_view(name_at(i)).compare(p.text);
  };
  // Entries are mostly stored in name order: try the end first.
  if (const int c = compare(n - 1); c <= 0) return c == 0 ? std::pair{n - 1, true} : std::pair{n, false};
  // The last entry sorts after the probe, so a lower-bound search over the first n-1 entries still
  // ends on a valid index.
  std::uint32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (compare(mid) < 0) lo = mid + 1;
    else hi = mid;
  }
  return {lo, compare(lo) == 0};
}

void AttrMap::to_named() {
  unsigned char* from = raw(block_);
  const std::uint32_t n = masked::size(from);
  // Room for one more than the current entries, since the caller is about to add an unlisted name;
  // the text part is added by `put` afterwards.
  unsigned char* to = named::resize(nullptr, n + 1, false);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t id = masked::id_at(from, i);
    const Word w = masked::word(from, id);
    named::words(to)[i] = (id << 2) | w.kind;
    named::values(to)[i] = w.bits;  // a text moves with its word
  }
  named::header(to).size = n;
  // Texts moved with their words, so the old block is freed without releasing them.
  std::free(from);
  block_ = tag_named(to);
}

std::pair<AttrMap::const_iterator, bool> AttrMap::put(const Probe& p, AttrValue&& value, bool replace) {
  // Listed numbers are all below 64, so this holds exactly for listed names.
  const bool known = p.id < masked::kMaxNames;
  const bool goes_narrow = value.index() == kInt && narrow({kInt, std::bit_cast<std::uint64_t>(std::get<std::int64_t>(value))});
  if (!block_) {
    // A first block holds four slots of the part the value needs; an unlisted name starts a named
    // block.
    block_ = known ? tag_masked(masked::resize(nullptr, goes_narrow ? 4 : 0, goes_narrow ? 0 : 4))
                   : tag_named(named::resize(nullptr, 4, false));
  } else if (is_masked(block_) && !known) {
    to_named();
  }
  const auto [i, found] = locate(p);
  // `emplace` and `try_emplace` stop here when the name is present, leaving the value as it was
  // and returning its position.
  if (found && !replace) return {const_iterator(this, i), false};

  if (is_masked(block_)) {
    // The value is consumed before any growth so a text exists to free if growing throws.
    const Word stored = encode(std::move(value));
    unsigned char* b = raw(block_);
    // Removing the old value first lets a replacement change width, for example from a narrow
    // integer to a text.
    if (found) masked::take_out(b, p.id);
    try {
      const masked::Header h = masked::header(b);
      if (goes_narrow && masked::narrow_count(b) == h.narrow_cap) {
        block_ = tag_masked(b = masked::resize(b, masked::grown(h.narrow_cap), h.wide_cap));
      } else if (!goes_narrow && masked::wide_count(b) == h.wide_cap) {
        block_ = tag_masked(b = masked::resize(b, h.narrow_cap, masked::grown(h.wide_cap)));
      }
    } catch (...) {
      release(stored);
      throw;
    }
    masked::put_in(b, p.id, stored);
    // `i` counts present names below this one; taking it out and putting it back leaves that count
    // unchanged, so it is still the entry's index.
    return {const_iterator(this, i), !found};
  }

  unsigned char* b = raw(block_);
  if (found) {
    const Word stored = encode(std::move(value));
    std::uint32_t& word = named::words(b)[i];
    release(named::word(b, i));
    // The name bits stay as they are; only the kind bits and the value word change.
    word = (word & ~3u) | stored.kind;
    named::values(b)[i] = stored.bits;
    return {const_iterator(this, i), false};
  }
  const bool own = p.id == kOwnName;
  // The name's text is held in a unique_ptr so a failed resize does not leak it.
  std::unique_ptr<std::string> name(own ? new std::string(p.text) : nullptr);
  const std::uint32_t n = named::header(b).size;
  const std::uint32_t cap = named::capacity(b);
  const bool had_own = named::has_own(b);
  // A block must grow when it is full, and must gain a text part when its first unlisted name
  // arrives even with room to spare.
  if (n == cap || (own && !had_own)) {
    b = named::resize(b, n == cap ? std::max(4u, cap + cap / 2 + 1) : cap, own || had_own);
    block_ = tag_named(b);
  }
  // Encoded only after any resize, so a resize failure leaves no text to free.
  const Word stored = encode(std::move(value));
  std::uint32_t* w = named::words(b);
  std::uint64_t* v = named::values(b);
  std::memmove(w + i + 1, w + i, 4 * std::size_t{n - i});
  std::memmove(v + i + 1, v + i, 8 * std::size_t{n - i});
  w[i] = (p.id << 2) | stored.kind;
  v[i] = stored.bits;
  if (named::has_own(b)) {
    std::string** s = named::names(b);
    std::memmove(s + i + 1, s + i, sizeof(std::string*) * (n - i));
    // A listed name stored in a block with a text part gets a null pointer here, since `name` is
    // empty for it.
    s[i] = name.release();
  }
  named::header(b).size = n + 1;
  return {const_iterator(this, i), true};
}

void AttrMap::remove(std::uint32_t i) {
  unsigned char* b = raw(block_);
  if (is_masked(block_)) {
    // In a masked map, index i's name is found by clearing bits, and the later values shift down
    // within their part.
    masked::take_out(b, masked::id_at(b, i));
    return;
  }
  const std::uint32_t n = named::header(b).size;
  std::uint32_t* w = named::words(b);
  std::uint64_t* v = named::values(b);
  release(named::word(b, i));
  std::memmove(w + i, w + i + 1, 4 * std::size_t{n - i - 1});
  std::memmove(v + i, v + i + 1, 8 * std::size_t{n - i - 1});
  if (named::has_own(b)) {
    std::string** s = named::names(b);
    delete s[i];
    std::memmove(s + i, s + i + 1, sizeof(std::string*) * (n - i - 1));
  }
  named::header(b).size = n - 1;
}

AttrMap::const_iterator AttrMap::find(std::string_view name) const {
  const auto [i, found] = locate(probe(name));
  return found ? const_iterator(this, i) : end();
}

AttrMap::const_iterator AttrMap::find(const AttrKey& key) const {
  const auto [i, found] = locate(probe(key));
  return found ? const_iterator(this, i) : end();
}

bool AttrMap::contains(std::string_view name) const { return locate(probe(name)).second; }

AttrValue AttrMap::at(std::string_view name) const {
  const auto [i, found] = locate(probe(name));
  if (!found) throw std::out_of_range("AttrMap::at: no value named " + std::string(name));
  AttrValue out;
  const View v = view(i);
  decode({v.kind, v.bits}, out);
  return out;
}

AttrMap::Ref AttrMap::operator[](std::string_view name) {
  Ref ref(*this, name);
  // An absent name gets a default AttrValue, the bool false, so the Ref's later reads find an
  // entry.
  put(probe(ref.key_), AttrValue{}, false);
  return ref;
}

AttrMap::Ref& AttrMap::Ref::operator=(AttrValue v) {
  map_.insert_or_assign(key_, std::move(v));
  return *this;
}

// Reads by text, so a missing name after an erase makes `at` throw.
AttrMap::Ref::operator AttrValue() const { return map_.at(key_.text()); }

std::pair<AttrMap::const_iterator, bool> AttrMap::insert_or_assign(std::string_view name, AttrValue value) {
  return put(probe(name), std::move(value), true);
}

std::pair<AttrMap::const_iterator, bool> AttrMap::insert_or_assign(const AttrKey& key, AttrValue value) {
  return put(probe(key), std::move(value), true);
}

std::pair<AttrMap::const_iterator, bool> AttrMap::emplace(std::string_view name, AttrValue value) {
  return put(probe(name), std::move(value), false);
}

// Same as `emplace`: a present name keeps its value.
std::pair<AttrMap::const_iterator, bool> AttrMap::try_emplace(std::string_view name, AttrValue value) {
  return put(probe(name), std::move(value), false);
}

AttrMap::size_type AttrMap::erase(std::string_view name) {
  const auto [i, found] = locate(probe(name));
  if (found) remove(i);
  return found ? 1 : 0;
}

AttrMap::size_type AttrMap::erase(const AttrKey& key) {
  const auto [i, found] = locate(probe(key));
  if (found) remove(i);
  return found ? 1 : 0;
}

AttrMap::const_iterator AttrMap::erase(const_iterator pos) {
  remove(pos.index_);
  // Entries after the removed one shift down, so the same index now points at the following entry,
  // or at `end()` after the last.
  return const_iterator(this, pos.index_);
}

void AttrMap::clear() {
  if (!block_) return;
  unsigned char* b = raw(block_);
  if (is_masked(block_)) {
    const std::uint32_t nw = masked::wide_count(b);
    for (std::uint32_t i = 0; i < nw; ++i) release({masked::kinds(b)[i], masked::wides(b)[i]});
  } else {
    const std::uint32_t n = named::header(b).size;
    for (std::uint32_t i = 0; i < n; ++i) {
      release(named::word(b, i));
      // Listed names in a block with a text part hold null pointers, which delete ignores.
      if (named::has_own(b)) delete named::names(b)[i];
    }
  }
  std::free(b);
  block_ = 0;
}

void AttrMap::reserve(size_type n) {
  if (!block_) {
    // Empty: room for known names, the common case.
    const auto cap = static_cast<std::uint32_t>(std::min<size_type>(n, masked::kMaxNames));
    // With no block yet, both masked parts get the same room, capped at 64; a later unlisted name
    // still turns the map named.
    block_ = tag_masked(masked::resize(nullptr, cap, cap));
    return;
  }
  unsigned char* b = raw(block_);
  if (is_masked(block_)) {
    const auto cap = static_cast<std::uint32_t>(std::min<size_type>(n, masked::kMaxNames));
    const masked::Header& h = masked::header(b);
    // Only grows: a part with more room than `cap` keeps it.
    if (cap > h.narrow_cap || cap > h.wide_cap)
      block_ = tag_masked(masked::resize(b, std::max<std::uint32_t>(cap, h.narrow_cap),
                                         std::max<std::uint32_t>(cap, h.wide_cap)));
  } else if (n > named::capacity(b)) {
    block_ = tag_named(named::resize(b, static_cast<std::uint32_t>(n), named::has_own(b)));
  }
}

void AttrMap::shrink_to_fit() {
  if (!block_) return;
  // A map with a block but no entries gives its block back entirely.
  if (size() == 0) {
    clear();
    return;
  }
  unsigned char* b = raw(block_);
  if (is_masked(block_)) {
    const std::uint32_t nn = masked::narrow_count(b), nw = masked::wide_count(b);
    // Resizes each part down to the values it holds, which may leave a part with no slots.
    if (nn < masked::header(b).narrow_cap || nw < masked::header(b).wide_cap)
      block_ = tag_masked(masked::resize(b, nn, nw));
  } else if (named::capacity(b) > named::header(b).size) {
    block_ = tag_named(named::resize(b, named::header(b).size, named::has_own(b)));
  }
}

bool operator==(const AttrMap& a, const AttrMap& b) {
  const auto n = static_cast<std::uint32_t>(a.size());
  if (n != b.size()) return false;
  // Both layouts store entries in name order, so a masked map and a named map with the same
  // entries compare equal entry by entry.
  for (std::uint32_t i = 0; i < n; ++i) {
    const AttrMap::View x = a.view(i), y = b.view(i);
    if (x.own || y.own) {
      if (!x.own || !y.own || *x.own != *y.own) return false;
    } else if (x.id != y.id) {
      return false;
    }
    if (!same_value({x.kind, x.bits}, {y.kind, y.bits})) return false;
  }
  return true;
}

void PrintTo(const AttrMap& map, std::ostream* os) {
  *os << '{';
  const char* sep = "";
  for (const auto& [name, value] : map) {
    *os << sep << '"' << name << "\": ";
    switch (value.index()) {
      // Doubles are marked "(float)" so a test failure shows them apart from integers that print
      // alike.
      case kBool: *os << (std::get<bool>(value) ? "true" : "false"); break;
      case kInt: *os << std::get<std::int64_t>(value); break;
      case kDouble: *os << std::get<double>(value) << " (float)"; break;
      default: *os << '"' << std::get<std::string>(value) << '"'; break;
    }
    sep = ", ";
  }
  *os << '}';
}

// --- iteration ---


const AttrMap::Entry& AttrMap::const_iterator::fill() const {
  // `seen_` is the index last filled, with UINT32_MAX meaning none; `seen_id_`, `seen_narrow_` and
  // `seen_wide_` give its name number and its place in its part.
  View v;
  if (is_masked(map_->block_)) {
    // Walking the map, the next entry is the next bit: no counting.
    const unsigned char* b = raw(map_->block_);
    const std::uint64_t present = masked::header(b).present;
    if (seen_ != UINT32_MAX && seen_ + 1 == index_) {
      // Stepping from the previous entry, its part's index moves past it, then the next name is
      // the lowest present bit above it.
      ++(masked::is_wide(b, seen_id_) ? seen_wide_ : seen_narrow_);
      seen_id_ = static_cast<std::uint32_t>(std::countr_zero(present & ~masked::below(seen_id_) & ~(std::uint64_t{1} << seen_id_)));
    } else if (seen_ != index_) {
      // Any other jump recomputes the name and both part indexes from scratch.
      seen_id_ = masked::id_at(b, index_);
      seen_narrow_ = masked::narrow_index(b, seen_id_);
      seen_wide_ = masked::wide_index(b, seen_id_);
    }
    seen_ = index_;
    v.id = seen_id_;
    v.own = nullptr;
    if (masked::is_wide(b, seen_id_)) {
      v.kind = masked::kinds(b)[seen_wide_];
      v.bits = masked::wides(b)[seen_wide_];
    } else {
      v.kind = kInt;
      // Narrow values are rebuilt as sign-extended 64-bit integers, like `masked::word`.
      v.bits = std::bit_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(masked::narrows(b)[seen_narrow_])});
    }
  } else {
    v = map_->view(index_);
    seen_ = index_;
  }
  const AttrValue* value;
  switch (v.kind) {
    case kBool:
      *std::get_if<kBool>(&bool_) = v.bits != 0;
      value = &bool_;
      break;
    case kInt:
      *std::get_if<kInt>(&int_) = std::bit_cast<std::int64_t>(v.bits);
      value = &int_;
      break;
    case kDouble:
      *std::get_if<kDouble>(&double_) = std::bit_cast<double>(v.bits);
      value = &double_;
      break;
    // A text is shown in place, not copied: the entry refers to the map's own heap AttrValue.
    default: value = text_of(v.bits); break;
  }
  // The returned entry lives in the iterator and is replaced by the next fill, so references to it
  // last only until then.
  if (v.own) return entry_.emplace(Entry{*v.own, *value});
  // The list's data pointer is fetched once per iterator and reused for each listed name.
  if (!known_) known_ = known_names().data();
  return entry_.emplace(Entry{known_[v.id], *value});
}

}  // namespace api
