// Many patterns of the gitignore flavour matched at once, each with a rank:
// which is the highest-ranked pattern that matches a whole text.
//
// The patterns' ops (ops.hpp) are merged into one automaton. A pattern's ops
// up to its first fork or jump are shared with every pattern added before
// that begins with the same ops, as in a trie: a thousand patterns that
// differ only at their end cost little more than one, and identical patterns
// are one. Each pattern ends in a state that carries its rank (the highest
// of identical ones).
//
// A text is read through a deterministic automaton built lazily from that
// one: each of its states is the set of states that reading some text from
// the start reaches, and the step from one on a class of bytes (bytes no
// pattern tells apart share one) is worked out the first time it is taken
// and kept. Reading a text then costs a table look-up a byte, whatever the
// number and the shape of the patterns; a step not taken before costs the
// number of states of the set it leaves, never more, however the patterns
// repeat stars (no backtracking). What is kept is bounded (`cache_bytes`):
// when it is full it is emptied and built again as the texts read need it.
// A `State` made before is then no longer `current`: reading on from it
// reads nothing (`advance`), and the text it stood for is read again whole
// (`best_after`).
//
// Two kinds of pattern are matched one by one instead (`Pattern`), the
// highest rank first: a long one (over kLongPattern bytes), which the
// automaton would hold as a state a byte and whose states it would grow a
// state at a time; and, once the cache of an automaton of more than
// kSmallAutomaton states has been emptied kMostEmptyings times (texts too
// varied for the states they lead to), every pattern, for the life of the
// set, the automaton freed. A pattern matched alone is tried only on texts
// that hold what it needs (`Needs`: the bytes of its literals, a byte of a
// class, a length): the patterns are filed by one byte they need each, and
// the rest is checked before the text is read.
//
// The cache makes the reading functions change the set, though they are
// const: one set is read by one thread at a time.
#pragma once

#include "platform/glob/ops.hpp"
#include "platform/glob/pattern.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace globs {

class RankedSet {
 public:
  class Builder;

  // No rank: no pattern matches.
  static constexpr std::int32_t kNone = -1;
  // Patterns longer than this are matched alone.
  static constexpr std::size_t kLongPattern = 512;
  static_assert(kLongPattern < (1u << 15));
  // The times the cache may be emptied before every pattern is matched
  // alone.
  static constexpr std::uint32_t kMostEmptyings = 4;
  // An automaton of no more states is never given up: a step it makes
  // again costs about what matching its patterns alone would, and it keeps
  // no pattern as written.
  static constexpr std::size_t kSmallAutomaton = 4096;

  // Where reading a text from the start leads.
  struct State {
    std::uint32_t id = 0;
    std::uint32_t generation = 0;
  };

  RankedSet() = default;

  bool empty() const { return patterns_ == 0; }
  // The patterns added.
  std::size_t size() const { return patterns_; }

  State start() const;
  // Whether `s` stands for the text read to reach it: false once the cache
  // it was made in has been emptied, or the patterns are matched alone.
  bool current(State s) const { return s.id != kLost && s.generation == generation_; }
  // Where reading `text` from `from` leads; from a state not current, a
  // state not current either (nothing is read).
  State advance(State from, std::string_view text) const;
  // No text read further from `s` can make a pattern match.
  bool dead(State s) const { return s.id == kDead && alone_.empty(); }
  // The highest rank among the patterns that match the whole of `text`,
  // where reading its first `read` bytes led to `from` (read again from the
  // start where `from` is not current); patterns added for directories only
  // count where `directory`. kNone when none does.
  std::int32_t best_after(State from, std::string_view text, std::size_t read, bool directory) const;
  // best_after(start(), text, 0, directory).
  std::int32_t best_match(std::string_view text, bool directory) const;

  // Whether every pattern is matched alone now.
  bool one_by_one() const { return one_by_one_; }
  // The bytes the cache holds now (for tests and benchmarks).
  std::size_t cached_bytes() const;

 private:
  enum class Kind : std::uint8_t { literal, any, set, star, split };
  struct Node {
    Kind kind;
    bool crosses;         // star: may match "/"
    std::uint32_t arg;    // literal: the byte; set: index into sets_
    std::uint32_t first;  // successors: successors_[first, the next node's first)
    // The patterns that end right after this node (after reading its byte;
    // a star or a split: when it is reached): index into accepts_, or kNoAccept.
    std::uint32_t accept;
  };
  struct Accept {
    std::int32_t directories = kNone;  // the highest rank of all patterns ending there
    std::int32_t files = kNone;        // of those that are not for directories only
  };
  static constexpr std::uint32_t kNoAccept = UINT32_MAX;

  // A state of the deterministic automaton: the sorted nodes of the merged
  // one, and of the accepts (counted after the nodes) it has reached, in
  // contents_[begin, begin + size).
  struct Cached {
    std::uint32_t begin, size;
    std::uint64_t hash;
  };
  // A state's row of steps_: the highest rank for directories, for files,
  // then the state each class of bytes leads to (-1: not taken yet).
  static constexpr std::size_t kRanks = 2;
  // kLost: where reading from a state not current leads.
  static constexpr std::uint32_t kDead = 0, kStart = 1, kLost = UINT32_MAX;

  // A pattern matched alone: a long one compiled when added, the others
  // when first tried (their text in alone_text_, from `begin` for `size`
  // bytes, till then).
  struct Alone {
    std::unique_ptr<Pattern> pattern;
    std::int32_t rank;
    std::uint32_t begin;
    std::uint16_t size;
    bool directories_only;
  };
  // A pattern matched alone as filed: its rank, its place in alone_, and
  // what a text it matches holds (Needs): the fewest bytes, the bytes it
  // needs and one of the bytes of one_ofs_[one_of].
  struct Filed {
    std::int32_t rank;
    std::uint32_t index;
    std::uint32_t shortest;
    std::uint32_t one_of;
    ByteBits all;
  };
  // A pattern the automaton holds, kept as written for the day it is
  // matched alone (by a large automaton alone): the bytes it shares with
  // the one kept before are not kept again (kept_text_ holds the rest of
  // each, one after another).
  struct Kept {
    std::int32_t rank;
    // Of a pattern no longer than kLongPattern: its bytes, and those it
    // begins with of the one before.
    std::uint16_t size : 15, directories_only : 1;
    std::uint16_t shared;
  };

  std::uint32_t successors_end(std::uint32_t node) const {
    return node + 1 < nodes_.size() ? nodes_[node + 1].first : static_cast<std::uint32_t>(successors_.size());
  }
  void prepare() const;
  std::uint32_t step(std::uint32_t from, unsigned byte_class) const;
  bool mark(std::uint32_t at) const;
  void follow(std::uint32_t node) const;
  void gather() const;
  std::uint32_t intern(const std::vector<std::uint32_t>& content) const;
  bool empty_cache() const;
  void match_alone() const;
  void file_alone() const;
  std::string_view text_of(const Alone& a) const { return std::string_view(alone_text_).substr(a.begin, a.size); }
  std::int32_t best_alone(std::string_view text, bool directory, std::int32_t floor) const;
  std::int32_t best_of(std::uint32_t s, bool directory) const;
  std::uint32_t read_from(std::uint32_t s, std::string_view text) const;

  // What every reading needs, kept together.
  std::size_t patterns_ = 0;
  std::size_t row_ = 0;  // kRanks + the classes of bytes
  mutable std::vector<std::int32_t> steps_;  // a row a state of cached_
  std::array<std::uint8_t, 256> classes_{};

  // The merged automaton; nodes_[0] is the start, a split. Freed once the
  // patterns are matched alone.
  mutable std::vector<Node> nodes_;
  mutable std::vector<std::uint32_t> successors_;
  mutable std::vector<ByteBits> sets_;
  mutable std::vector<Accept> accepts_;
  std::vector<std::uint8_t> representatives_;  // a byte of each class
  mutable std::vector<std::uint32_t> start_;   // the start's closure, sorted
  std::size_t cache_bytes_ = 0;

  // The deterministic automaton built so far, and scratch space.
  mutable std::vector<Cached> cached_;
  mutable std::vector<std::uint32_t> contents_;
  mutable std::vector<std::uint32_t> index_; // open addressing over cached_ by hash
  mutable std::uint32_t generation_ = 0;
  mutable std::uint32_t emptyings_ = 0;
  mutable bool one_by_one_ = false;

  // The patterns matched alone, the highest rank first, filed by a byte
  // each needs (the first 256 lists) or else by the class it needs a byte
  // of (a list each of one_ofs_ after those), each list the highest rank
  // first.
  mutable std::vector<Alone> alone_;
  mutable std::string alone_text_;
  mutable std::vector<std::vector<Filed>> filed_;
  mutable std::vector<ByteBits> one_ofs_;
  // The automaton's patterns as written, until they are matched alone.
  mutable std::string kept_text_;
  mutable std::vector<Kept> kept_;
  // What a pass has met: a bit a node, then an accept; clear between
  // passes but for the words from marked_from_ to marked_to_.
  mutable std::vector<std::uint64_t> marks_;
  mutable std::uint32_t marked_from_ = UINT32_MAX, marked_to_ = 0;
  mutable std::vector<std::uint32_t> todo_, found_;
};

class RankedSet::Builder {
 public:
  // Adds `pattern` (Flavor::gitignore) with `rank` (below 2^31); a pattern
  // for directories only counts where a directory is asked about. False,
  // and nothing added, when the pattern does not compile.
  bool add(std::string_view pattern, std::uint32_t rank, bool directories_only);

  // Makes room for patterns of about `bytes` bytes in all.
  void reserve(std::size_t bytes);

  // The set, whose cache holds at most `cache_bytes` (0: twice the bytes of
  // the automaton, at least 16 KiB and at most 64 MiB, so that the memory
  // of many sets stays in proportion to their patterns; a single state
  // larger than the bound is still kept).
  RankedSet build(std::size_t cache_bytes = 0) &&;

 private:
  // An array taken zeroed from the allocator (calloc): a large one is
  // not touched until used.
  template <class T>
  class Zeroed {
   public:
    Zeroed() = default;
    explicit Zeroed(std::size_t n) : items_(static_cast<T*>(std::calloc(n, sizeof(T)))) {
      if (!items_) throw std::bad_alloc();
    }
    T& at(std::size_t i) { return items_.get()[i]; }

   private:
    struct Free {
      void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> items_;
  };
  struct Child {
    std::uint64_t key;   // the node before and the op
    std::uint32_t node;  // 0: a free slot
  };

  std::uint32_t add_node(Kind kind, bool crosses, std::uint32_t arg);
  std::uint32_t& child(std::uint64_t key);
  std::uint32_t& slot(std::uint64_t key);
  void rank(std::uint32_t node, std::uint32_t rank, bool directories_only);

  RankedSet set_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges_;  // (from, to)
  // (node, op) -> the node after it: the first few in a list, then in a
  // table of open addressing.
  std::vector<Child> few_children_;
  Zeroed<Child> children_table_;
  std::size_t child_slots_ = 0;
  std::size_t children_ = 0;
  std::vector<Child> last_way_;  // the keys and nodes of the pattern added last
  std::unordered_map<std::string, std::uint32_t> set_index_;  // a class's bytes -> its index
  std::unordered_map<std::string, std::uint32_t> unshared_;   // a pattern with forks -> its end node
  std::vector<Op> ops_;
  std::vector<CharSet> op_sets_;
};

}  // namespace globs
