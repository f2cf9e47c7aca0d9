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
// other name is stored as text, so this list decides compactness only.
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

// The known names in byte order; a name's number is its place here, so
// numbers order as their names do.
const std::vector<std::string>& known_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v(std::begin(kKnownNames), std::end(kKnownNames));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }();
  return names;
}

// A name word: the name's number (or kOwnName) above two bits of value
// kind, which are the AttrValue alternative's index.
constexpr std::uint32_t kOwnName = (1u << 30) - 1;
constexpr std::uint32_t kText = 3;

std::uint32_t known_id(std::string_view name) {
  const std::vector<std::string>& names = known_names();
  const auto it = std::lower_bound(names.begin(), names.end(), name,
                                   [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
  return it != names.end() && *it == name ? static_cast<std::uint32_t>(it - names.begin()) : kOwnName;
}

// The block: a header, then `capacity` name words, value words and, when
// the map holds names of its own, text pointers (null for known names).
struct Header {
  std::uint32_t size;
  std::uint32_t capacity;  // the high bit: names of its own
};
constexpr std::uint32_t kOwnFlag = 1u << 31;

std::size_t values_at(std::uint32_t cap) { return (sizeof(Header) + 4 * std::size_t{cap} + 7) & ~std::size_t{7}; }
std::size_t names_at(std::uint32_t cap) { return values_at(cap) + 8 * std::size_t{cap}; }
std::size_t block_bytes(std::uint32_t cap, bool own) {
  return names_at(cap) + (own ? sizeof(std::string*) * cap : 0);
}

Header& header(unsigned char* b) { return *reinterpret_cast<Header*>(b); }
std::uint32_t capacity(const unsigned char* b) { return reinterpret_cast<const Header*>(b)->capacity & ~kOwnFlag; }
bool has_own(const unsigned char* b) { return (reinterpret_cast<const Header*>(b)->capacity & kOwnFlag) != 0; }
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

const AttrValue* text_of(std::uint64_t word) { return reinterpret_cast<const AttrValue*>(static_cast<std::uintptr_t>(word)); }

// A value word; a text moves into a value of its own.
std::uint64_t encode(AttrValue&& v) {
  switch (v.index()) {
    case 0: return std::get<bool>(v) ? 1 : 0;
    case 1: return std::bit_cast<std::uint64_t>(std::get<std::int64_t>(v));
    case 2: return std::bit_cast<std::uint64_t>(std::get<double>(v));
    default: return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(new AttrValue(std::move(v))));
  }
}

std::uint64_t clone(std::uint32_t word, std::uint64_t value) {
  if ((word & 3) != kText) return value;
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(new AttrValue(*text_of(value))));
}

void release(std::uint32_t word, std::uint64_t value) {
  if ((word & 3) == kText) delete text_of(value);
}

void decode(std::uint32_t word, std::uint64_t value, AttrValue& out) {
  switch (word & 3) {
    case 0: out = value != 0; break;
    case 1: out = std::bit_cast<std::int64_t>(value); break;
    case 2: out = std::bit_cast<double>(value); break;
    default: out = *text_of(value); break;
  }
}

bool same_value(std::uint32_t wa, std::uint64_t a, std::uint32_t wb, std::uint64_t b) {
  if ((wa & 3) != (wb & 3)) return false;
  switch (wa & 3) {
    case 2: return std::bit_cast<double>(a) == std::bit_cast<double>(b);
    case kText: return *text_of(a) == *text_of(b);
    default: return a == b;
  }
}

}  // namespace

// --- AttrKey ---

AttrKey::AttrKey(std::string_view name) : id_(known_id(name)) {
  if (id_ == kOwnName) own_ = name;
}

std::string_view AttrKey::text() const { return id_ == kOwnName ? std::string_view(own_) : known_names()[id_]; }

// --- AttrMap ---

struct AttrMap::Probe {
  std::uint32_t id;
  std::string_view text;
};

AttrMap::Probe AttrMap::probe(std::string_view name) const {
  const std::uint32_t id = known_id(name);
  return {id, id == kOwnName ? name : std::string_view(known_names()[id])};
}

AttrMap::Probe AttrMap::probe(const AttrKey& key) const { return {key.id_, key.text()}; }

AttrMap::AttrMap(std::initializer_list<std::pair<std::string, AttrValue>> entries) {
  reserve(entries.size());
  for (const auto& [name, value] : entries) emplace(name, value);
}

AttrMap::AttrMap(const AttrMap& other) {
  if (other.empty()) return;
  const unsigned char* from = other.block_;
  const std::uint32_t n = other.size();
  AttrMap copy;
  copy.grow(n, has_own(from));
  unsigned char* to = copy.block_;
  for (std::uint32_t i = 0; i < n; ++i) {
    words(to)[i] = words(from)[i];
    values(to)[i] = clone(words(from)[i], values(from)[i]);
    if (has_own(to)) names(to)[i] = nullptr;
    header(to).size = i + 1;
    if (has_own(to) && names(from)[i]) names(to)[i] = new std::string(*names(from)[i]);
  }
  block_ = std::exchange(copy.block_, nullptr);
}

AttrMap& AttrMap::operator=(const AttrMap& other) {
  if (this != &other) *this = AttrMap(other);
  return *this;
}

AttrMap& AttrMap::operator=(AttrMap&& other) noexcept {
  if (this != &other) {
    clear();
    block_ = std::exchange(other.block_, nullptr);
  }
  return *this;
}

AttrMap::~AttrMap() { clear(); }

AttrMap::size_type AttrMap::size() const { return block_ ? reinterpret_cast<const Header*>(block_)->size : 0; }

AttrMap::const_iterator AttrMap::begin() const { return const_iterator(this, 0); }
AttrMap::const_iterator AttrMap::end() const { return const_iterator(this, static_cast<std::uint32_t>(size())); }
AttrMap::const_iterator AttrMap::cbegin() const { return begin(); }
AttrMap::const_iterator AttrMap::cend() const { return end(); }

const std::string& AttrMap::name_at(std::uint32_t index) const {
  const std::uint32_t id = words(block_)[index] >> 2;
  return id == kOwnName ? *names(block_)[index] : known_names()[id];
}

void AttrMap::value_at(std::uint32_t index, AttrValue& scratch, const AttrValue*& out) const {
  const std::uint32_t word = words(block_)[index];
  const std::uint64_t value = values(block_)[index];
  if ((word & 3) == kText) {
    out = text_of(value);
  } else {
    decode(word, value, scratch);
    out = &scratch;
  }
}

std::pair<std::uint32_t, bool> AttrMap::locate(const Probe& p) const {
  const std::uint32_t n = static_cast<std::uint32_t>(size());
  // Below zero: the entry's name sorts before the probe's.
  auto compare = [&](std::uint32_t i) {
    const std::uint32_t id = words(block_)[i] >> 2;
    if (id != kOwnName && p.id != kOwnName) return id < p.id ? -1 : (id > p.id ? 1 : 0);
    return std::string_view(name_at(i)).compare(p.text);
  };
  if (n == 0) return {0, false};
  // Entries are mostly stored in name order: try the end first.
  if (const int c = compare(n - 1); c <= 0) return c == 0 ? std::pair{n - 1, true} : std::pair{n, false};
  std::uint32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (compare(mid) < 0) lo = mid + 1;
    else hi = mid;
  }
  return {lo, compare(lo) == 0};
}

void AttrMap::grow(std::uint32_t cap, bool own) {
  if (!block_) {
    void* b = std::malloc(block_bytes(cap, own));
    if (!b) throw std::bad_alloc();
    block_ = static_cast<unsigned char*>(b);
    header(block_) = {0, cap | (own ? kOwnFlag : 0)};
    return;
  }
  const std::uint32_t n = static_cast<std::uint32_t>(size());
  const std::uint32_t old_cap = capacity(block_);
  const bool old_own = has_own(block_);
  const std::size_t bytes = block_bytes(cap, own);
  if (bytes >= block_bytes(old_cap, old_own)) {
    void* b = std::realloc(block_, bytes);
    if (!b) throw std::bad_alloc();
    block_ = static_cast<unsigned char*>(b);
    // The parts move up: the last part first, so none overwrites another.
    if (old_own) std::memmove(block_ + names_at(cap), block_ + names_at(old_cap), sizeof(std::string*) * n);
    std::memmove(block_ + values_at(cap), block_ + values_at(old_cap), 8 * std::size_t{n});
    header(block_).capacity = cap | (own ? kOwnFlag : 0);
    if (own && !old_own) std::fill_n(names(block_), n, nullptr);
  } else {
    // The parts move down, the first part first; then the end is given back.
    std::memmove(block_ + values_at(cap), block_ + values_at(old_cap), 8 * std::size_t{n});
    if (old_own) std::memmove(block_ + names_at(cap), block_ + names_at(old_cap), sizeof(std::string*) * n);
    header(block_).capacity = cap | (own ? kOwnFlag : 0);
    if (void* b = std::realloc(block_, bytes)) block_ = static_cast<unsigned char*>(b);
  }
}

std::pair<AttrMap::const_iterator, bool> AttrMap::put(const Probe& p, AttrValue&& value, bool replace) {
  const auto [i, found] = locate(p);
  const std::uint32_t kind = static_cast<std::uint32_t>(value.index());
  if (found) {
    if (replace) {
      const std::uint64_t stored = encode(std::move(value));
      std::uint32_t& word = words(block_)[i];
      release(word, values(block_)[i]);
      word = (word & ~3u) | kind;
      values(block_)[i] = stored;
    }
    return {const_iterator(this, i), false};
  }
  const bool own = p.id == kOwnName;
  std::unique_ptr<std::string> name(own ? new std::string(p.text) : nullptr);
  const std::uint32_t n = static_cast<std::uint32_t>(size());
  const std::uint32_t cap = block_ ? capacity(block_) : 0;
  const bool had_own = block_ && has_own(block_);
  if (n == cap || (own && !had_own)) grow(n == cap ? std::max(4u, cap + cap / 2 + 1) : cap, own || had_own);
  const std::uint64_t stored = encode(std::move(value));
  std::uint32_t* w = words(block_);
  std::uint64_t* v = values(block_);
  std::memmove(w + i + 1, w + i, 4 * std::size_t{n - i});
  std::memmove(v + i + 1, v + i, 8 * std::size_t{n - i});
  w[i] = (p.id << 2) | kind;
  v[i] = stored;
  if (has_own(block_)) {
    std::string** s = names(block_);
    std::memmove(s + i + 1, s + i, sizeof(std::string*) * (n - i));
    s[i] = name.release();
  }
  header(block_).size = n + 1;
  return {const_iterator(this, i), true};
}

void AttrMap::remove(std::uint32_t i) {
  const std::uint32_t n = static_cast<std::uint32_t>(size());
  std::uint32_t* w = words(block_);
  std::uint64_t* v = values(block_);
  release(w[i], v[i]);
  std::memmove(w + i, w + i + 1, 4 * std::size_t{n - i - 1});
  std::memmove(v + i, v + i + 1, 8 * std::size_t{n - i - 1});
  if (has_own(block_)) {
    std::string** s = names(block_);
    delete s[i];
    std::memmove(s + i, s + i + 1, sizeof(std::string*) * (n - i - 1));
  }
  header(block_).size = n - 1;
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
  decode(words(block_)[i], values(block_)[i], out);
  return out;
}

AttrMap::Ref AttrMap::operator[](std::string_view name) {
  Ref ref(*this, name);
  put(probe(ref.key_), AttrValue{}, false);
  return ref;
}

AttrMap::Ref& AttrMap::Ref::operator=(AttrValue v) {
  map_.insert_or_assign(key_, std::move(v));
  return *this;
}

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
  return const_iterator(this, pos.index_);
}

void AttrMap::clear() {
  if (!block_) return;
  const std::uint32_t n = static_cast<std::uint32_t>(size());
  for (std::uint32_t i = 0; i < n; ++i) {
    release(words(block_)[i], values(block_)[i]);
    if (has_own(block_)) delete names(block_)[i];
  }
  std::free(block_);
  block_ = nullptr;
}

void AttrMap::reserve(size_type n) {
  const std::uint32_t cap = block_ ? capacity(block_) : 0;
  if (n > cap) grow(static_cast<std::uint32_t>(n), block_ && has_own(block_));
}

void AttrMap::shrink_to_fit() {
  if (!block_) return;
  if (size() == 0) {
    clear();
  } else if (capacity(block_) > size()) {
    grow(static_cast<std::uint32_t>(size()), has_own(block_));
  }
}

bool operator==(const AttrMap& a, const AttrMap& b) {
  const std::uint32_t n = static_cast<std::uint32_t>(a.size());
  if (n != b.size()) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t wa = words(a.block_)[i], wb = words(b.block_)[i];
    const std::uint32_t ia = wa >> 2, ib = wb >> 2;
    if (ia != kOwnName || ib != kOwnName) {
      if (ia != ib) return false;
    } else if (*names(a.block_)[i] != *names(b.block_)[i]) {
      return false;
    }
    if (!same_value(wa, values(a.block_)[i], wb, values(b.block_)[i])) return false;
  }
  return true;
}

void PrintTo(const AttrMap& map, std::ostream* os) {
  *os << '{';
  const char* sep = "";
  for (const auto& [name, value] : map) {
    *os << sep << '"' << name << "\": ";
    switch (value.index()) {
      case 0: *os << (std::get<bool>(value) ? "true" : "false"); break;
      case 1: *os << std::get<std::int64_t>(value); break;
      case 2: *os << std::get<double>(value) << " (float)"; break;
      default: *os << '"' << std::get<std::string>(value) << '"'; break;
    }
    sep = ", ";
  }
  *os << '}';
}

// --- iteration ---

const AttrMap::Entry& AttrMap::const_iterator::operator*() const {
  const AttrValue* value = nullptr;
  map_->value_at(index_, scratch_, value);
  return entry_.emplace(map_->name_at(index_), *value);
}

}  // namespace api
