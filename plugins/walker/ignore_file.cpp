#include "plugins/walker/ignore_file.hpp"

#include <algorithm>
#include <utility>

#include "platform/text/utf8.hpp"

namespace plugins::walker {
namespace {

// Up to this many rules of names in a tier are matched one by one.
constexpr size_t kMostSingles = 16;

// Drops trailing spaces unless a backslash escapes them.
std::string_view trim_trailing_spaces(std::string_view line) {
  size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') {
    size_t backslashes = 0;
    while (backslashes < end - 1 && line[end - 2 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 1) break;
    --end;
  }
  return line.substr(0, end);
}

// The bytes a name must hold for the pattern to match it: its plain
// characters (escaped ones too) before its first class, which asks for no
// one byte, and its stars and question marks.
NameBytes bytes_needed(std::string_view pattern) {
  NameBytes out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '[') break;
    if (c == '*' || c == '?') continue;
    if (c == '\\') {
      if (++i == pattern.size()) break;
    }
    out.add(static_cast<unsigned char>(pattern[i]));
  }
  return out;
}

}  // namespace

IgnoreRules IgnoreRules::parse(std::string_view text) {
  struct Line {
    std::string_view pattern;
    bool dir_only, anchored;
  };
  std::vector<Line> lines;
  IgnoreRules out;
  text = text::without_byte_order_mark(text);
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    line = trim_trailing_spaces(line);
    const bool negated = line.starts_with('!');
    if (negated) line.remove_prefix(1);
    const bool dir_only = line.ends_with('/');
    if (dir_only) line.remove_suffix(1);
    bool anchored = line.find('/') != std::string_view::npos;
    if (line.starts_with('/')) line.remove_prefix(1);
    if (line.empty()) continue;

    // "**/name" matches `name` at every depth, as a pattern without "/"
    // does: `name` meets the entry's name alone.
    const size_t stars = line.find_first_not_of('*');
    if (anchored && stars >= 2 && stars != std::string_view::npos && line[stars] == '/' &&
        line.find('/', stars + 1) == std::string_view::npos) {
      line.remove_prefix(stars + 1);
      anchored = false;
    }
    lines.push_back({line, dir_only, anchored});
    out.negated_.push_back(negated);
    if (anchored) {
      out.any_anchored_ = true;
    } else {
      out.needed_.keep_common(bytes_needed(line));
    }
  }

  // The rank of a rule is its place among the lines; the tiers take them
  // from the last.
  auto plain = [](std::string_view pattern) { return pattern.find_first_of("*?[\\") == std::string_view::npos; };
  size_t end = lines.size();
  for (size_t made = 0, size = 4096; end > 0; ++made, size *= 2) {
    const size_t begin = made + 1 == kMostTiers || size >= end ? 0 : end - size;
    size_t names_bytes = 0, paths_bytes = 0, of_names = 0, of_texts = 0;
    for (size_t i = begin; i < end; ++i) {
      // A long rule is held as written, not in the automaton.
      if (lines[i].pattern.size() <= globs::RankedSet::kLongPattern)
        (lines[i].anchored ? paths_bytes : names_bytes) += lines[i].pattern.size();
      of_names += !lines[i].anchored;
      of_texts += lines[i].anchored && plain(lines[i].pattern);
    }
    const bool single_names = of_names <= kMostSingles, single_texts = of_texts <= kMostSingles;
    Tier tier;
    globs::RankedSet::Builder names, paths;
    if (!single_names) names.reserve(names_bytes);
    paths.reserve(paths_bytes);
    tier.singles.reserve(single_names ? of_names : 0);
    tier.texts.reserve(single_texts ? of_texts : 0);
    // From the last rule, so that the rules matched alone stand the last
    // first; the automata take their rules in any order.
    for (size_t i = end; i-- > begin;) {
      const Line& l = lines[i];
      const auto rank = static_cast<std::uint32_t>(i);
      bool added = true;
      if (l.anchored && single_texts && plain(l.pattern)) {
        tier.texts.push_back({std::string(l.pattern), static_cast<std::int32_t>(rank), l.dir_only});
      } else if (l.anchored) {
        added = paths.add(l.pattern, rank, l.dir_only);
        out.anchored_ |= added;
      } else if (!single_names) {
        added = names.add(l.pattern, rank, l.dir_only);
      } else if (auto pattern = globs::Pattern::compile(l.pattern, globs::Flavor::gitignore)) {
        tier.singles.push_back({std::move(pattern).value(), static_cast<std::int32_t>(rank), l.dir_only});
      } else {
        added = false;
      }
      out.rules_ += added;
    }
    tier.names = std::move(names).build();
    tier.paths = std::move(paths).build();
    out.tiers_.push_back(std::move(tier));
    end = begin;
  }
  return out;
}

IgnoreRules::Position IgnoreRules::after(std::string_view folders) const {
  Position at;
  for (size_t t = 0; t < tiers_.size(); ++t) at.tiers[t] = tiers_[t].paths.advance(tiers_[t].paths.start(), folders);
  return at;
}

IgnoreRules::Position IgnoreRules::below(const Position& at, std::string_view name) const {
  Position next;
  for (size_t t = 0; t < tiers_.size(); ++t) {
    const globs::RankedSet& paths = tiers_[t].paths;
    next.tiers[t] = paths.advance(paths.advance(at.tiers[t], name), "/");
  }
  return next;
}

bool IgnoreRules::current(const Position& at) const {
  for (size_t t = 0; t < tiers_.size(); ++t) {
    if (!tiers_[t].paths.current(at.tiers[t])) return false;
  }
  return true;
}

bool IgnoreRules::reaches_below(const Position& at) const {
  for (size_t t = 0; t < tiers_.size(); ++t) {
    if (!tiers_[t].paths.dead(at.tiers[t])) return true;
  }
  return false;
}

bool IgnoreRules::same(const Position& a, const Position& b) const {
  for (size_t t = 0; t < tiers_.size(); ++t) {
    if (a.tiers[t].id != b.tiers[t].id || a.tiers[t].generation != b.tiers[t].generation) return false;
  }
  return true;
}

// The highest rank among the tier's rules matched alone (the last first, so
// the first that matches), and the rules of names in the automaton.
std::int32_t IgnoreRules::best_single(const Tier& tier, std::string_view path, std::string_view name, bool is_dir) {
  std::int32_t rank = globs::RankedSet::kNone;
  for (const Text& text : tier.texts) {
    if ((is_dir || !text.dir_only) && path == text.path) {
      rank = text.rank;
      break;
    }
  }
  for (const Single& single : tier.singles) {
    if (single.rank < rank) break;
    if ((is_dir || !single.dir_only) && single.pattern.matches(name)) return single.rank;
  }
  return std::max(rank, tier.names.best_match(name, is_dir));
}

Verdict IgnoreRules::verdict(std::int32_t rank) const {
  if (rank == globs::RankedSet::kNone) return Verdict::none;
  return negated_[static_cast<size_t>(rank)] ? Verdict::keep : Verdict::ignore;
}

Verdict IgnoreRules::check(const Position* at, std::string_view path, std::string_view name, bool is_dir) const {
  if (at && !path.ends_with(name)) return check(path, name, is_dir);
  // The Position stands for the path before the name.
  const size_t read = path.size() - name.size();
  for (size_t t = 0; t < tiers_.size(); ++t) {
    const Tier& tier = tiers_[t];
    std::int32_t rank = best_single(tier, path, name, is_dir);
    if (at) rank = std::max(rank, tier.paths.best_after(at->tiers[t], path, read, is_dir));
    if (rank != globs::RankedSet::kNone) return verdict(rank);
  }
  return Verdict::none;
}

Verdict IgnoreRules::check(std::string_view path, std::string_view name, bool is_dir) const {
  for (const Tier& tier : tiers_) {
    const std::int32_t rank = std::max(best_single(tier, path, name, is_dir), tier.paths.best_match(path, is_dir));
    if (rank != globs::RankedSet::kNone) return verdict(rank);
  }
  return Verdict::none;
}

}  // namespace plugins::walker
