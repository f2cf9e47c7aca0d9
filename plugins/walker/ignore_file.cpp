#include "plugins/walker/ignore_file.hpp"

#include <algorithm>
#include <utility>

#include "platform/text/utf8.hpp"

namespace plugins::walker {
namespace {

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
  }

  // The rank of a rule is its place among the lines; the tiers take them
  // from the last.
  size_t end = lines.size();
  for (size_t tier = 0, size = 4096; end > 0; ++tier, size *= 2) {
    const size_t begin = tier + 1 == kMostTiers || size >= end ? 0 : end - size;
    size_t bytes = 0;
    for (size_t i = begin; i < end; ++i) bytes += lines[i].pattern.size();
    globs::RankedSet::Builder names, paths;
    names.reserve(bytes);
    for (size_t i = begin; i < end; ++i) {
      const Line& l = lines[i];
      if ((l.anchored ? paths : names).add(l.pattern, static_cast<std::uint32_t>(i), l.dir_only)) {
        ++out.rules_;
        out.anchored_ |= l.anchored;
      }
    }
    out.tiers_.push_back({std::move(names).build(), std::move(paths).build()});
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

Verdict IgnoreRules::verdict(std::int32_t rank) const {
  if (rank == globs::RankedSet::kNone) return Verdict::none;
  return negated_[static_cast<size_t>(rank)] ? Verdict::keep : Verdict::ignore;
}

Verdict IgnoreRules::check(const Position* at, std::string_view name, bool is_dir) const {
  for (size_t t = 0; t < tiers_.size(); ++t) {
    const Tier& tier = tiers_[t];
    std::int32_t rank = tier.names.best_match(name, is_dir);
    if (at) rank = std::max(rank, tier.paths.best_after(at->tiers[t], name, is_dir));
    if (rank != globs::RankedSet::kNone) return verdict(rank);
  }
  return Verdict::none;
}

Verdict IgnoreRules::check(std::string_view path, std::string_view name, bool is_dir) const {
  for (const Tier& tier : tiers_) {
    const std::int32_t rank = std::max(tier.names.best_match(name, is_dir), tier.paths.best_match(path, is_dir));
    if (rank != globs::RankedSet::kNone) return verdict(rank);
  }
  return Verdict::none;
}

}  // namespace plugins::walker
