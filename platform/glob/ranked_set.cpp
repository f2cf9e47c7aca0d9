#include "platform/glob/ranked_set.hpp"

#include <algorithm>
#include <bit>
#include <map>

namespace globs {
namespace {

constexpr std::uint32_t kNoNode = UINT32_MAX;
constexpr std::uint32_t kFreeSlot = UINT32_MAX;
constexpr std::size_t kLeastCache = std::size_t{16} << 10;
constexpr std::size_t kMostCache = std::size_t{64} << 20;

std::uint64_t hash_of(const std::vector<std::uint32_t>& states) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ states.size();
  for (const std::uint32_t s : states) {
    h ^= s;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return h;
}

// Gives the memory of `v` back: assigning `{}` would keep it.
template <class T>
void release(T& v) {
  T().swap(v);
}

// Whether `have` holds a byte of `some`, where `some` holds any.
bool holds_one_of(const ByteBits& have, const ByteBits& some) {
  if ((some[0] | some[1] | some[2] | some[3]) == 0) return true;
  return ((some[0] & have[0]) | (some[1] & have[1]) | (some[2] & have[2]) | (some[3] & have[3])) != 0;
}

// Whether `have` holds every byte of `needs`.
bool holds_all(const ByteBits& have, const ByteBits& needs) {
  return ((needs[0] & ~have[0]) | (needs[1] & ~have[1]) | (needs[2] & ~have[2]) | (needs[3] & ~have[3])) == 0;
}

std::uint64_t hash_key(std::uint64_t key) {
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDull;
  key ^= key >> 33;
  return key;
}


}  // namespace

// ---- building ---------------------------------------------------------------

std::uint32_t RankedSet::Builder::add_node(Kind kind, bool crosses, std::uint32_t arg) {
  set_.nodes_.push_back({kind, crosses, arg, 0, kNoAccept});
  return static_cast<std::uint32_t>(set_.nodes_.size() - 1);
}

void RankedSet::Builder::reserve(std::size_t bytes) {
  // A byte of a pattern makes at most one node; reserved memory is not
  // touched until nodes are made.
  if (bytes == 0) return;
  set_.nodes_.reserve(bytes + 1);
  edges_.reserve(bytes);
  // Room for a node every four bytes without growing the table, which
  // costs a move of every slot.
  if (child_slots_ == 0 && bytes >= 256) {
    child_slots_ = std::bit_ceil(bytes / 4);
    children_table_ = Zeroed<Child>(child_slots_);
  }
}

// The start is no node's child: node 0 marks a free slot. The first few
// children are looked for one by one; then in a table of open addressing,
// taken zeroed from the system and untouched until used.
std::uint32_t& RankedSet::Builder::child(std::uint64_t key) {
  constexpr size_t kFewChildren = 32;
  if (child_slots_ == 0) {
    for (Child& c : few_children_) {
      if (c.key == key) return c.node;
    }
    if (few_children_.size() < kFewChildren) {
      few_children_.push_back({key, 0});
      return few_children_.back().node;
    }
    for (const Child& c : few_children_) slot(c.key) = c.node;
    release(few_children_);
  }
  return slot(key);
}

std::uint32_t& RankedSet::Builder::slot(std::uint64_t key) {
  if (4 * (children_ + 1) > 3 * child_slots_) {
    const size_t size = std::max<size_t>(64, 2 * child_slots_);
    Zeroed<Child> table(size);
    const size_t mask = size - 1;
    for (size_t k = 0; k < child_slots_; ++k) {
      const Child& c = children_table_.at(k);
      if (c.node == 0) continue;
      size_t i = hash_key(c.key) & mask;
      while (table.at(i).node != 0) i = (i + 1) & mask;
      table.at(i) = c;
    }
    children_table_ = std::move(table);
    child_slots_ = size;
  }
  const size_t mask = child_slots_ - 1;
  size_t i = hash_key(key) & mask;
  while (children_table_.at(i).node != 0 && children_table_.at(i).key != key) i = (i + 1) & mask;
  Child& found = children_table_.at(i);
  if (found.node == 0) {
    found.key = key;
    ++children_;
  }
  return found.node;
}

void RankedSet::Builder::rank(std::uint32_t node, std::uint32_t rank, bool directories_only) {
  std::uint32_t& accept = set_.nodes_[node].accept;
  if (accept == kNoAccept) {
    accept = static_cast<std::uint32_t>(set_.accepts_.size());
    set_.accepts_.push_back({});
  }
  Accept& a = set_.accepts_[accept];
  const auto r = static_cast<std::int32_t>(rank);
  a.directories = std::max(a.directories, r);
  if (!directories_only) a.files = std::max(a.files, r);
}

bool RankedSet::Builder::add(std::string_view pattern, std::uint32_t rank, bool directories_only) {
  if (pattern.size() > kLongPattern) {
    auto alone = Pattern::compile(pattern, Flavor::gitignore);
    if (!alone.ok()) return false;
    set_.alone_.push_back(
        {std::make_unique<Pattern>(std::move(alone).value()), static_cast<std::int32_t>(rank), 0, 0, directories_only});
    ++set_.patterns_;
    return true;
  }
  ops_.clear();
  op_sets_.clear();
  if (!compile_ops(pattern, Flavor::gitignore, ops_, op_sets_).empty()) return false;
  if (set_.nodes_.empty()) add_node(Kind::split, false, 0);  // the start
  ++set_.patterns_;
  set_.kept_text_.append(pattern);
  set_.kept_.push_back({static_cast<std::int32_t>(rank), static_cast<std::uint16_t>(pattern.size()), directories_only, 0});

  // The ops before the first fork or jump are shared; from there on the
  // pattern has nodes of its own, and an identical pattern is found by its
  // text.
  const size_t n = ops_.size();
  size_t shared = 0;
  while (shared < n && ops_[shared].kind != OpKind::fork && ops_[shared].kind != OpKind::jump) ++shared;
  std::uint32_t* known = nullptr;
  if (shared < n) {
    auto [it, fresh] = unshared_.try_emplace(std::string(pattern), kNoNode);
    if (!fresh) {
      this->rank(it->second, rank, directories_only);
      return true;
    }
    known = &it->second;  // unordered_map keeps its elements in place
  }

  auto node_kind = [&](const Op& op, bool& crosses, std::uint32_t& arg) {
    crosses = false;
    arg = 0;
    switch (op.kind) {
      case OpKind::literal:
        arg = op.arg;
        return Kind::literal;
      case OpKind::any:
        return Kind::any;
      case OpKind::star:
        crosses = op.arg == 1;
        return Kind::star;
      case OpKind::set: {
        // One set of bytes per distinct membership; "/" is in none.
        ByteBits bytes{};
        for (unsigned b = 0; b < 256; ++b) {
          if (in_set(op_sets_[op.arg], b, true)) bytes[b >> 6] |= std::uint64_t{1} << (b & 63);
        }
        std::string key(reinterpret_cast<const char*>(bytes.data()), sizeof bytes);
        auto [it, fresh] = set_index_.try_emplace(std::move(key), static_cast<std::uint32_t>(set_.sets_.size()));
        if (fresh) set_.sets_.push_back(bytes);
        arg = it->second;
        return Kind::set;
      }
      case OpKind::fork:
      case OpKind::jump:
        break;
    }
    return Kind::split;
  };

  // The way of the pattern before is followed without a look-up as long
  // as this one begins alike: the lines of a long file often do.
  std::uint32_t at = 0;
  for (size_t k = 0; k < shared; ++k) {
    bool crosses;
    std::uint32_t arg;
    const Kind kind = node_kind(ops_[k], crosses, arg);
    const std::uint64_t key = (std::uint64_t{at} << 32) | (std::uint64_t(kind) << 29) |
                              (std::uint64_t{crosses} << 28) | (arg & 0x0FFFFFFFu);
    if (k < last_way_.size() && last_way_[k].key == key) {
      at = last_way_[k].node;
      continue;
    }
    std::uint32_t& next = child(key);
    if (next == 0) {
      // add_node touches neither table, so `next` stays where it is.
      next = add_node(kind, crosses, arg);
      edges_.emplace_back(at, next);
    }
    at = next;
    last_way_.resize(k);
    last_way_.push_back({key, at});
  }

  if (shared == n) {
    this->rank(at, rank, directories_only);
    return true;
  }

  // Op k (shared <= k < n) is node base + k; the end of the pattern is a
  // split of no successor, node base + n.
  const auto base = static_cast<std::uint32_t>(set_.nodes_.size() - shared);
  for (size_t k = shared; k < n; ++k) {
    bool crosses;
    std::uint32_t arg;
    const Kind kind = node_kind(ops_[k], crosses, arg);
    add_node(kind, crosses, arg);
  }
  const std::uint32_t end = add_node(Kind::split, false, 0);
  for (size_t k = shared; k < n; ++k) {
    const auto self = static_cast<std::uint32_t>(base + k);
    const Op& op = ops_[k];
    if (op.kind == OpKind::fork) {
      edges_.emplace_back(self, base + static_cast<std::uint32_t>(k + 1));
      edges_.emplace_back(self, base + op.arg);
    } else if (op.kind == OpKind::jump) {
      edges_.emplace_back(self, base + op.arg);
    } else {
      edges_.emplace_back(self, base + static_cast<std::uint32_t>(k + 1));
    }
  }
  edges_.emplace_back(at, static_cast<std::uint32_t>(base + shared));
  *known = end;
  this->rank(end, rank, directories_only);
  return true;
}

RankedSet RankedSet::Builder::build(std::size_t cache_bytes) && {
  if (set_.patterns_ == 0) return RankedSet{};
  RankedSet out = std::move(set_);
  std::stable_sort(out.alone_.begin(), out.alone_.end(),
                   [](const Alone& a, const Alone& b) { return a.rank > b.rank; });
  out.file_alone();
  if (out.nodes_.empty()) return out;
  if (out.nodes_.size() <= kSmallAutomaton) {
    release(out.kept_);
    release(out.kept_text_);
  } else {
    // What a pattern shares with the one before is not kept again: lines
    // of one file often begin alike.
    std::string& text = out.kept_text_;
    std::string previous, current;
    std::size_t read = 0, written = 0;
    for (Kept& k : out.kept_) {
      current.assign(text, read, k.size);
      read += k.size;
      const auto same = static_cast<std::size_t>(
          std::mismatch(current.begin(), current.end(), previous.begin(), previous.end()).first - current.begin());
      k.shared = static_cast<std::uint16_t>(same);
      std::copy(current.begin() + static_cast<std::ptrdiff_t>(same), current.end(),
                text.begin() + static_cast<std::ptrdiff_t>(written));
      written += k.size - same;
      previous.swap(current);
    }
    text.resize(written);
    text.shrink_to_fit();
    out.kept_.shrink_to_fit();
  }
  // reserve() asks for room for the worst case; the set keeps what it uses.
  if (out.nodes_.capacity() > out.nodes_.size() + out.nodes_.size() / 4) out.nodes_.shrink_to_fit();
  // Successor lists laid out one after another, in node order.
  std::vector<std::uint32_t>& successors = out.successors_;
  successors.assign(edges_.size(), 0);
  for (const auto& edge : edges_) ++out.nodes_[edge.first].first;  // a count at first
  std::uint32_t sum = 0;
  for (Node& node : out.nodes_) {
    const std::uint32_t count = node.first;
    node.first = sum;
    sum += count;
  }
  {
    std::vector<std::uint32_t> filled(out.nodes_.size(), 0);
    for (const auto& [from, to] : edges_) successors[out.nodes_[from].first + filled[from]++] = to;
  }
  release(edges_);

  // Classes of bytes: a class ends wherever a literal, a set or "/" tells a
  // byte from the one before it.
  std::array<bool, 256> cut{};
  cut[0] = true;
  auto split_at = [&](unsigned b) {
    if (b < 256) cut[b] = true;
  };
  split_at('/');
  split_at('/' + 1);
  for (const Node& node : out.nodes_) {
    if (node.kind == Kind::literal) {
      split_at(node.arg);
      split_at(node.arg + 1);
    }
  }
  for (const ByteBits& bytes : out.sets_) {
    for (unsigned b = 1; b < 256; ++b) {
      if (holds_byte(bytes, b) != holds_byte(bytes, b - 1)) cut[b] = true;
    }
  }
  int cls = -1;
  for (unsigned b = 0; b < 256; ++b) {
    if (cut[b]) {
      ++cls;
      out.representatives_.push_back(static_cast<std::uint8_t>(b));
    }
    out.classes_[b] = static_cast<std::uint8_t>(cls);
  }
  out.row_ = kRanks + out.representatives_.size();

  out.marks_.assign((out.nodes_.size() + out.accepts_.size() + 63) / 64, 0);
  out.follow(0);
  out.gather();
  out.start_ = out.found_;

  const std::size_t automaton = out.nodes_.size() * sizeof(Node) + out.successors_.size() * sizeof(std::uint32_t) +
                                out.sets_.size() * sizeof(ByteBits) + out.accepts_.size() * sizeof(Accept);
  out.cache_bytes_ = cache_bytes != 0 ? cache_bytes : std::clamp(2 * automaton, kLeastCache, kMostCache);
  return out;
}

// ---- reading ------------------------------------------------------------------

// Marks node or accept `at` as met by this pass; false when it was already.
bool RankedSet::mark(std::uint32_t at) const {
  const std::uint32_t word = at >> 6;
  const std::uint64_t bit = std::uint64_t{1} << (at & 63);
  if (marks_[word] & bit) return false;
  marks_[word] |= bit;
  marked_from_ = std::min(marked_from_, word);
  marked_to_ = std::max(marked_to_, word + 1);
  return true;
}

// Marks what `node` reaches without reading a byte, unless this pass met it
// already: the nodes that read one (stars too), the accepts, and the splits
// on the way.
void RankedSet::follow(std::uint32_t node) const {
  todo_.clear();
  todo_.push_back(node);
  while (!todo_.empty()) {
    const std::uint32_t at = todo_.back();
    todo_.pop_back();
    if (!mark(at)) continue;
    const Node& n = nodes_[at];
    if (n.kind == Kind::split || n.kind == Kind::star) {
      if (n.accept != kNoAccept) mark(static_cast<std::uint32_t>(nodes_.size()) + n.accept);
      for (std::uint32_t k = n.first, end = successors_end(at); k < end; ++k) todo_.push_back(successors_[k]);
    }
  }
}

// Sets found_ to what this pass marked, in order, splits left out (a state
// holds what reads a byte and the accepts), and clears the marks.
void RankedSet::gather() const {
  found_.clear();
  for (std::uint32_t w = marked_from_; w < marked_to_; ++w) {
    for (std::uint64_t bits = marks_[w]; bits; bits &= bits - 1) {
      const std::uint32_t at = (w << 6) + static_cast<std::uint32_t>(std::countr_zero(bits));
      if (at < nodes_.size() && nodes_[at].kind == Kind::split) continue;
      found_.push_back(at);
    }
    marks_[w] = 0;
  }
  marked_from_ = UINT32_MAX;
  marked_to_ = 0;
}

void RankedSet::prepare() const {
  if (!cached_.empty()) return;
  const std::vector<std::uint32_t> none;
  intern(none);  // the dead state: nothing left
  intern(start_);
}

std::uint32_t RankedSet::intern(const std::vector<std::uint32_t>& content) const {
  const std::uint64_t hash = hash_of(content);
  const size_t classes = representatives_.size();
  if (!index_.empty()) {
    const size_t mask = index_.size() - 1;
    for (size_t i = hash & mask; index_[i] != kFreeSlot; i = (i + 1) & mask) {
      const Cached& c = cached_[index_[i]];
      if (c.hash == hash && c.size == content.size() &&
          std::equal(content.begin(), content.end(), contents_.begin() + c.begin)) {
        return index_[i];
      }
    }
  }
  const size_t adding = content.size() * sizeof(std::uint32_t) + (classes + kRanks) * sizeof(std::int32_t) +
                        sizeof(Cached) + 2 * sizeof(std::uint32_t);
  if (cached_.size() > kStart + 1 && cached_bytes() + adding > cache_bytes_) {
    if (!empty_cache()) return kLost;
    return intern(content);
  }

  const auto id = static_cast<std::uint32_t>(cached_.size());
  cached_.push_back({static_cast<std::uint32_t>(contents_.size()), static_cast<std::uint32_t>(content.size()), hash});
  contents_.insert(contents_.end(), content.begin(), content.end());
  // The row: the ranks of the accepts reached, which come last in the
  // content (their numbers follow the nodes'), then the steps.
  std::int32_t directories = kNone, files = kNone;
  for (auto it = content.rbegin(); it != content.rend() && *it >= nodes_.size(); ++it) {
    const Accept& a = accepts_[*it - nodes_.size()];
    directories = std::max(directories, a.directories);
    files = std::max(files, a.files);
  }
  steps_.push_back(directories);
  steps_.push_back(files);
  steps_.resize(steps_.size() + classes, id == kDead ? static_cast<std::int32_t>(kDead) : -1);

  if (2 * cached_.size() > index_.size()) {
    index_.assign(std::bit_ceil(std::max<size_t>(16, 4 * cached_.size())), kFreeSlot);
    const size_t mask = index_.size() - 1;
    for (std::uint32_t s = 0; s < cached_.size(); ++s) {
      size_t i = cached_[s].hash & mask;
      while (index_[i] != kFreeSlot) i = (i + 1) & mask;
      index_[i] = s;
    }
  } else {
    const size_t mask = index_.size() - 1;
    size_t i = hash & mask;
    while (index_[i] != kFreeSlot) i = (i + 1) & mask;
    index_[i] = id;
  }
  return id;
}

// Empties the cache and makes the start again; false, and every pattern
// matched alone from now on, once that has happened too often.
bool RankedSet::empty_cache() const {
  ++generation_;
  if (++emptyings_ >= kMostEmptyings && !kept_.empty()) {
    match_alone();
    return false;
  }
  cached_.clear();
  contents_.clear();
  steps_.clear();
  std::fill(index_.begin(), index_.end(), kFreeSlot);
  std::vector<std::uint32_t> none;
  intern(none);
  intern(start_);
  return true;
}

// Turns to matching every pattern alone: the texts met lead to more states
// than the cache holds, and making them again costs more than it saves.
void RankedSet::match_alone() const {
  one_by_one_ = true;
  release(cached_);
  release(contents_);
  release(steps_);
  release(index_);
  release(marks_);
  release(nodes_);
  release(successors_);
  release(sets_);
  release(accepts_);
  release(start_);
  std::size_t begin = 0;
  std::string text;
  alone_.reserve(alone_.size() + kept_.size());
  for (const Kept& k : kept_) {
    text.resize(k.shared);
    text.append(std::string_view(kept_text_).substr(begin, k.size - k.shared));
    begin += k.size - k.shared;
    alone_.push_back({nullptr, k.rank, static_cast<std::uint32_t>(alone_text_.size()), k.size, k.directories_only != 0});
    alone_text_ += text;
  }
  release(kept_text_);
  release(kept_);
  std::stable_sort(alone_.begin(), alone_.end(), [](const Alone& a, const Alone& b) { return a.rank > b.rank; });
  file_alone();
}

// Files each pattern matched alone under the byte it needs that the fewest
// patterns filed so far need, or where it needs none, with those that need
// a byte of the same class (one_ofs_[0]: those that need neither), so that
// a text is tried only against those filed under the bytes it holds and the
// classes it holds a byte of.
void RankedSet::file_alone() const {
  one_ofs_.assign(1, ByteBits{});
  std::map<ByteBits, std::uint32_t> one_of_index{{ByteBits{}, 0}};
  std::vector<std::pair<std::uint32_t, Filed>> filing;  // (list, entry)
  filing.reserve(alone_.size());
  std::array<std::size_t, 256> load{};
  std::vector<Op> ops;
  std::vector<CharSet> sets;
  for (std::uint32_t i = 0; i < alone_.size(); ++i) {
    const Alone& a = alone_[i];
    Needs needs;
    if (a.pattern) {
      needs = a.pattern->needs();
    } else {
      ops.clear();
      sets.clear();
      // It compiled when it was added.
      if (compile_ops(text_of(a), Flavor::gitignore, ops, sets).empty()) needs = needs_of(ops, sets, Flavor::gitignore);
    }
    unsigned chosen = 256;
    for (unsigned w = 0; w < 4; ++w) {
      for (std::uint64_t bits = needs.all[w]; bits; bits &= bits - 1) {
        const unsigned b = 64 * w + static_cast<unsigned>(std::countr_zero(bits));
        if (chosen == 256 || load[b] < load[chosen]) chosen = b;
      }
    }
    const auto [at, fresh] = one_of_index.try_emplace(needs.one_of, static_cast<std::uint32_t>(one_ofs_.size()));
    if (fresh) one_ofs_.push_back(needs.one_of);
    const auto shortest = static_cast<std::uint32_t>(std::min<std::size_t>(needs.shortest, UINT32_MAX));
    std::uint32_t list = 256 + at->second;
    if (chosen < 256) {
      ++load[chosen];
      list = chosen;
    }
    filing.push_back({list, {a.rank, i, shortest, at->second, needs.all}});
  }
  filed_.assign(alone_.empty() ? 0 : 256 + one_ofs_.size(), {});
  for (auto& [list, entry] : filing) filed_[list].push_back(entry);
}

// The highest rank above `floor` among the patterns matched alone that
// match `text`, else `floor`.
std::int32_t RankedSet::best_alone(std::string_view text, bool directory, std::int32_t floor) const {
  ByteBits present{};
  for (const char ch : text) add_byte(present, static_cast<unsigned char>(ch));
  std::int32_t best = floor;
  auto scan = [&](const std::vector<Filed>& list) {
    for (const Filed& f : list) {
      if (f.rank <= best) return;
      if (text.size() < f.shortest || !holds_all(present, f.all) || !holds_one_of(present, one_ofs_[f.one_of])) continue;
      Alone& a = alone_[f.index];
      if (!directory && a.directories_only) continue;
      if (!a.pattern) {
        auto compiled = Pattern::compile(text_of(a), Flavor::gitignore);
        if (!compiled.ok()) continue;  // never: it compiled when it was added
        a.pattern = std::make_unique<Pattern>(std::move(compiled).value());
      }
      if (a.pattern->matches(text)) {
        best = a.rank;
        return;
      }
    }
  };
  for (unsigned w = 0; w < 4; ++w) {
    for (std::uint64_t bits = present[w]; bits; bits &= bits - 1) {
      scan(filed_[64 * w + static_cast<unsigned>(std::countr_zero(bits))]);
    }
  }
  for (std::size_t g = 0; g < one_ofs_.size(); ++g) {
    if (holds_one_of(present, one_ofs_[g])) scan(filed_[256 + g]);
  }
  return best;
}

std::uint32_t RankedSet::step(std::uint32_t from, unsigned byte_class) const {
  const unsigned c = representatives_[byte_class];
  const Cached state = cached_[from];
  auto advance_from = [&](std::uint32_t node) {
    const Node& n = nodes_[node];
    if (n.accept != kNoAccept) mark(static_cast<std::uint32_t>(nodes_.size()) + n.accept);
    for (std::uint32_t k = n.first, end = successors_end(node); k < end; ++k) follow(successors_[k]);
  };
  for (std::uint32_t i = 0; i < state.size; ++i) {
    const std::uint32_t node = contents_[state.begin + i];
    if (node >= nodes_.size()) break;  // the accepts, last, read nothing
    const Node& n = nodes_[node];
    switch (n.kind) {
      case Kind::literal:
        if (n.arg == c) advance_from(node);
        break;
      case Kind::any:
        if (c != '/') advance_from(node);
        break;
      case Kind::set:
        if (holds_byte(sets_[n.arg], c)) advance_from(node);
        break;
      case Kind::star:
        if (c != '/' || n.crosses) follow(node);
        break;
      case Kind::split:
        break;
    }
  }
  gather();
  const std::uint32_t generation = generation_;
  const std::uint32_t to = intern(found_);
  if (to != kLost && generation == generation_) steps_[from * row_ + kRanks + byte_class] = static_cast<std::int32_t>(to);
  return to;
}

RankedSet::State RankedSet::start() const {
  if (one_by_one_) return {kLost, generation_};
  if (nodes_.empty()) return {kDead, generation_};
  prepare();
  return {kStart, generation_};
}

// Where reading `text` from state `s` of the cache leads (kLost where the
// reading turns the set to matching alone).
std::uint32_t RankedSet::read_from(std::uint32_t s, std::string_view text) const {
  for (const char ch : text) {
    if (s == kDead) break;
    const unsigned cls = classes_[static_cast<unsigned char>(ch)];
    const std::int32_t to = steps_[s * row_ + kRanks + cls];
    s = to >= 0 ? static_cast<std::uint32_t>(to) : step(s, cls);
    if (s == kLost) break;
  }
  return s;
}

RankedSet::State RankedSet::advance(State from, std::string_view text) const {
  if (!current(from)) return {kLost, generation_};
  const std::uint32_t s = read_from(from.id, text);
  return {s, generation_};
}

std::int32_t RankedSet::best_of(std::uint32_t s, bool directory) const {
  if (s == kDead) return kNone;
  return steps_[s * row_ + (directory ? 0 : 1)];
}

std::int32_t RankedSet::best_after(State from, std::string_view text, std::size_t read, bool directory) const {
  if (patterns_ == 0) return kNone;
  std::int32_t best = kNone;
  if (!one_by_one_ && !nodes_.empty()) {
    std::uint32_t s;
    if (current(from)) {
      s = read_from(from.id, text.substr(std::min(read, text.size())));
    } else {
      prepare();
      s = read_from(kStart, text);
    }
    if (s != kLost) best = best_of(s, directory);
  }
  if (!alone_.empty()) best = best_alone(text, directory, best);
  return best;
}

std::int32_t RankedSet::best_match(std::string_view text, bool directory) const {
  if (patterns_ == 0) return kNone;
  std::int32_t best = kNone;
  if (!one_by_one_ && !nodes_.empty()) {
    prepare();
    const std::uint32_t s = read_from(kStart, text);
    if (s != kLost) best = best_of(s, directory);
  }
  if (!alone_.empty()) best = best_alone(text, directory, best);
  return best;
}

std::size_t RankedSet::cached_bytes() const {
  return cached_.size() * sizeof(Cached) + contents_.size() * sizeof(std::uint32_t) +
         steps_.size() * sizeof(std::int32_t) + index_.size() * sizeof(std::uint32_t);
}

}  // namespace globs
