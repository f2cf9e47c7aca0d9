// The rules of one .gitignore-style file (.gitignore, .ignore, info/exclude,
// the global excludes file), read the way git reads them:
//  - blank lines and lines starting with "#" are skipped; "\#" and "\!" start
//    a pattern with a literal "#" or "!"; a UTF-8 byte-order mark is skipped;
//  - a trailing "\r" and trailing spaces are dropped, "\ " keeps a space;
//  - "!" negates: a matching path is kept again;
//  - a trailing "/" matches directories only;
//  - a pattern with a "/" at its start or in its middle is anchored: it
//    matches the path relative to the file's directory; any other pattern
//    matches the entry's name at every depth;
//  - wildcards follow globs::Flavor::gitignore; a pattern that does not
//    compile never matches;
//  - the last rule that matches decides.
//
// The rules are matched together, not one by one: those that match a name
// (no "/") in one automaton read over the entry's name, the anchored ones in
// another read over its path, whose reading of the folders above is carried
// down the walk (`Position`), so that an entry costs the bytes of its name
// whatever the number of rules (see globs::RankedSet). A pattern that starts
// with "**/" and has no other "/" matches a name at every depth, and is read
// with the names. The rules of a long file are matched in tiers, the last
// 4,096 rules first, then the 8,192 before them, and so on: where the last
// rules match most names (as a rule of many wildcards does), the tiers
// before are never read. Where a tier holds few rules of names (most files
// do), they are matched one by one from the last, and so are few anchored
// rules of plain text ("/Cargo.lock", "docs/_build"), by comparing the path:
// that costs less than making the automata's states. A long rule, and every
// rule of a tier whose names and paths lead to more states than its
// automaton keeps, are matched alone (globs::RankedSet).
#pragma once

#include "platform/glob/pattern.hpp"
#include "platform/glob/ranked_set.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plugins::walker {

enum class Verdict : std::uint8_t { none, ignore, keep };

// The bytes of an entry's name, as a set: tested against what every rule
// of a file needs before the file's rules are read (IgnoreRules::passes_over).
class NameBytes {
 public:
  NameBytes() = default;
  explicit NameBytes(std::string_view name) {
    for (const char c : name) add(static_cast<unsigned char>(c));
  }
  void add(unsigned char byte) { bits_[byte >> 6] |= std::uint64_t{1} << (byte & 63); }
  bool holds_all(const NameBytes& needed) const {
    for (size_t i = 0; i < bits_.size(); ++i) {
      if ((needed.bits_[i] & ~bits_[i]) != 0) return false;
    }
    return true;
  }
  void keep_common(const NameBytes& other) {
    for (size_t i = 0; i < bits_.size(); ++i) bits_[i] &= other.bits_[i];
  }
  static NameBytes all() {
    NameBytes out;
    out.bits_.fill(~std::uint64_t{0});
    return out;
  }

 private:
  std::array<std::uint64_t, 4> bits_{};
};

class IgnoreRules {
 public:
  static constexpr size_t kMostTiers = 10;

  static IgnoreRules parse(std::string_view text);

  // Where the anchored rules read over the path stand after the path of a
  // folder below the directory the rules apply to: a state of each tier's
  // automaton. No longer `current` once a tier's cache is emptied: what
  // is read through it is then read again from the directory (`check`
  // reads the whole path), and reading the folder's path again (`after`)
  // spares the entries below that.
  struct Position {
    std::array<globs::RankedSet::State, kMostTiers> tiers{};
  };

  // Whether the rules hold anchored rules read over the path, whose
  // Position the walk carries down.
  bool anchored() const { return anchored_; }
  // At the directory the rules apply to.
  Position start() const { return after(""); }
  // After `folders` below it, each followed by "/" ("a/b/").
  Position after(std::string_view folders) const;
  // In the folder `name` of the folder at `at`.
  Position below(const Position& at, std::string_view name) const;
  bool current(const Position& at) const;
  // Whether an anchored rule may still match below `at`.
  bool reaches_below(const Position& at) const;
  bool same(const Position& a, const Position& b) const;

  // The entry `name` at `path` (which ends with it) below the directory
  // the rules apply to, whose folder is at `at` (none where the rules are
  // not anchored()). `none` when no rule matches.
  Verdict check(const Position* at, std::string_view path, std::string_view name, bool is_dir) const;

  // As above, the path read whole.
  Verdict check(std::string_view path, std::string_view name, bool is_dir) const;

  // Whether no rule can match an entry whose name holds the bytes `name`:
  // the file holds no rule read over the path, and every rule needs a byte
  // (a plain character of its pattern) that the name lacks. Four words
  // compared, however many the rules: a walk passes over the files of rules
  // above an entry that cannot concern it at that cost.
  bool passes_over(const NameBytes& name) const { return !name.holds_all(needed()); }
  // The bytes a name must hold for a rule to match it: none where a rule
  // is read over the path.
  const NameBytes& needed() const {
    static const NameBytes kNone;
    return any_anchored_ ? kNone : needed_;
  }

  bool empty() const { return rules_ == 0; }
  size_t size() const { return rules_; }

 private:
  // A rule matched alone: a pattern of names, or the plain text of an
  // anchored rule.
  struct Single {
    globs::Pattern pattern;
    std::int32_t rank;
    bool dir_only;
  };
  struct Text {
    std::string path;
    std::int32_t rank;
    bool dir_only;
  };
  struct Tier {
    globs::RankedSet names;       // the rules without "/", read over the entry's name
    std::vector<Single> singles;  // or those rules, where they are few, the last first
    globs::RankedSet paths;       // the anchored rules, read over its path
    std::vector<Text> texts;      // but few of plain text, the last first
  };

  static std::int32_t best_single(const Tier& tier, std::string_view path, std::string_view name, bool is_dir);
  Verdict verdict(std::int32_t rank) const;

  std::vector<Tier> tiers_;    // the last rules first
  std::vector<bool> negated_;  // by rank: the rules in the file's order
  size_t rules_ = 0;           // those that compile
  bool anchored_ = false;
  bool any_anchored_ = false;            // a rule read over the path, in an automaton or as plain text
  NameBytes needed_ = NameBytes::all();  // the bytes every rule of names needs
};

}  // namespace plugins::walker
