/*
 * Matches process arguments against a CommandSpec grammar in one left-to-right pass. match_args
 * builds a Matcher, whose run sorts each argument into "--", a long option, a short option or a
 * positional. Each handler returns nothing to continue, or an outcome that stops the pass at once.
 * store checks values and records them in the matches of the root or of the chosen subcommand.
 * After the last argument, a missing subcommand is reported, then defaults are filled in.
 */
#include "cli/parser.hpp"

#include <limits>
#include <set>
#include <utility>

#include "cli/suggest.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace cli {

// The returned pointer points into the map and stays valid only while values is not changed.
const std::vector<Value>* CommandMatches::find(std::string_view id) const {
  auto it = values.find(id);
  return it == values.end() ? nullptr : &it->second;
}

std::string display_name(const ArgSpec& arg) {
  if (arg.positional()) {
    std::string name = "[" + std::string(arg.value_name) + "]";
    if (arg.repeat != Repeat::once) name += "...";
    return name;
  }
  std::string name = "--" + std::string(arg.long_name);
  if (arg.takes_value()) name += " <" + std::string(arg.value_name) + ">";
  return name;
}

namespace {

using Kind = UsageError::Kind;

// An argument as typed, shown in a message: repaired as UTF-8, its control
// characters escaped, so that a value cannot steer the terminal the error
// is printed on.
std::string shown_argument(std::string_view raw) { return text::escape_controls(text::repair_utf8(raw)); }
std::string in_quotes(std::string_view raw) { return "'" + shown_argument(raw) + "'"; }

// Decimal digits with an optional leading "+", at most `max`; the reason
// it is refused otherwise.
std::variant<std::uint64_t, std::string> parse_unsigned(std::string_view s, std::uint64_t max) {
  // A lone "+" becomes empty here and is refused as having no number.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::string("a number is required");
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::string("only the digits 0 to 9 are allowed");
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // This checks for overflow before multiplying. With max 4294967295 and value 429496729, digit
    // 6 gives (max-6)/10 = 429496728, which value exceeds, so it is refused. Digit 5 gives
    // 429496729 and is accepted, producing exactly max.
    if (value > (max - digit) / 10) return "the largest value is " + std::to_string(max);
    value = value * 10 + digit;
  }
  return value;
}

// An argument after an option that takes a value is that value unless it
// looks like an option itself; "-" alone and "-<digit>…" are values.
bool value_like(std::string_view next) {
  // "-" and "x" are values, and so is "-5"; "-x" and "--top" are not.
  if (next.size() < 2 || next.front() != '-') return true;
  return next[1] >= '0' && next[1] <= '9';
}

class Matcher {
 public:
  // Only the root's matches get a spec here; a subcommand's matches are created when its name is
  // met.
  Matcher(const CommandSpec& root, std::span<const std::string> args) : root_(root), args_(args) {
    matches_.root.spec = &root;
  }

  MatchOutcome run() {
    // When there are no arguments at all and a subcommand is required, the result is the root help
    // flagged as an error rather than a missing-subcommand error.
    if (args_.empty() && root_.subcommand_required) return HelpRequest{{&root_}, true};
    // pos_ is a member so that a handler can consume the following argument by advancing it.
    for (pos_ = 0; pos_ < args_.size(); ++pos_) {
      const std::string& arg = args_[pos_];
      std::optional<MatchOutcome> stop;
      // After "--", every argument goes to positional_arg, dashes and a second "--" included.
      if (!options_ended_ && arg == "--") {
        options_ended_ = true;
      } else if (!options_ended_ && arg.size() > 2 && arg.starts_with("--")) {
        stop = long_option(arg);
      } else if (!options_ended_ && arg.size() > 1 && arg.front() == '-') {
        stop = short_option(arg);
      } else {
        stop = positional_arg(arg);
      }
      if (stop) return std::move(*stop);
    }
    if (!matches_.sub && root_.subcommand_required) {
      std::string names;
      for (const CommandSpec& sub : root_.subcommands) names += std::string(sub.name) + ", ";
      names += std::string(help_command().name);
      return error(Kind::missing_subcommand, "a subcommand is required but one was not provided",
                   {"[subcommands: " + names + "]"});
    }
    // Defaults are added only after the whole pass, so a given value is never joined by its
    // default.
    fill_defaults(matches_.root);
    if (matches_.sub) fill_defaults(*matches_.sub);
    return std::move(matches_);
  }

 private:
  // The root is current until a subcommand name is seen; after that, options and positionals
  // resolve against the subcommand.
  const CommandSpec& current() const { return matches_.sub ? *matches_.sub->spec : root_; }
  CommandMatches& current_matches() { return matches_.sub ? *matches_.sub : matches_.root; }

  CommandPath path() const {
    CommandPath p{&root_};
    if (matches_.sub) p.push_back(matches_.sub->spec);
    return p;
  }

  // Every error carries the current path, so the usage line shown belongs to the subcommand once
  // one was chosen.
  UsageError error(Kind kind, std::string message, std::vector<std::string> tips = {}) const {
    return UsageError{kind, std::move(message), std::move(tips), path()};
  }

  // The split is at the first '=', so a value may itself contain '='; "--top=" gives an empty
  // inline value, not none.
  std::optional<MatchOutcome> long_option(std::string_view arg) {
    std::string_view body = arg.substr(2);
    std::optional<std::string_view> inline_value;
    if (auto eq = body.find('='); eq != std::string_view::npos) {
      inline_value = body.substr(eq + 1);
      body = body.substr(0, eq);
    }
    const bool at_root = !matches_.sub;
    // --help works at any depth. --version works only before a subcommand and only when the root
    // declares a version; otherwise it falls through to the ordinary lookup.
    if (body == "help" || (body == "version" && at_root && !root_.version.empty())) {
      if (inline_value)
        return error(Kind::unexpected_value, "unexpected value " + in_quotes(*inline_value) + " for '--" +
                                                 std::string(body) + "' found; no more were expected");
      if (body == "help") return HelpRequest{path()};
      return VersionRequest{&root_};
    }

    // The subcommand's own options first, then the root's global ones.
    CommandMatches* target = &current_matches();
    const ArgSpec* spec = current().find_option(body);
    // A subcommand's own option shadows a root option with the same long name. A root option
    // counts from inside a subcommand only when it is marked global, and its value then goes to
    // the root's matches.
    if (!spec && !at_root) {
      const ArgSpec* global = root_.find_option(body);
      if (global && global->global) {
        spec = global;
        target = &matches_.root;
      }
    }
    if (!spec) return unknown_option(arg, body, inline_value);

    if (!spec->takes_value()) {
      if (inline_value)
        return error(Kind::unexpected_value, "unexpected value " + in_quotes(*inline_value) + " for '" +
                                                 display_name(*spec) + "' found; no more were expected");
      // A flag that is given is stored as "true"; fill_defaults gives absent flags "false".
      return store(*target, *spec, "true");
    }
    std::string_view value;
    if (inline_value) {
      value = *inline_value;
    } else if (pos_ + 1 < args_.size() && value_like(args_[pos_ + 1])) {
      value = args_[++pos_];
    } else {
      return error(Kind::missing_value,
                   "a value is required for '" + display_name(*spec) + "' but none was supplied",
                   possible_values_tip(*spec));
    }
    return store(*target, *spec, value);
  }

  std::optional<MatchOutcome> short_option(std::string_view arg) {
    // Only "-h" and "-V" exist as short options. Any other dash argument is unknown, with a "--"
    // tip when the command accepts a positional.
    if (arg == "-h") return HelpRequest{path()};
    if (arg == "-V" && !matches_.sub && !root_.version.empty()) return VersionRequest{&root_};
    std::vector<std::string> tips;
    if (current().positional(0))
      tips.push_back("tip: to pass " + in_quotes(arg) + " as a value, use '-- " + shown_argument(arg) + "'");
    return error(Kind::unknown_argument, "unexpected argument " + in_quotes(arg) + " found", std::move(tips));
  }

  std::optional<MatchOutcome> unknown_option(std::string_view arg, std::string_view name,
                                             std::optional<std::string_view> inline_value) {
    // Inside a subcommand, an option owned by a sibling subcommand gets only that sibling tip and
    // skips the similarity suggestions.
    if (matches_.sub) {
      if (auto tip = other_command_tip(name, inline_value))
        return error(Kind::unknown_argument, "unexpected argument " + in_quotes(arg) + " found", {std::move(*tip)});
    }
    std::vector<std::string_view> candidates;
    for (const ArgSpec& a : current().args)
      if (!a.positional()) candidates.push_back(a.long_name);
    if (matches_.sub)
      for (const ArgSpec& a : root_.args)
        if (a.global) candidates.push_back(a.long_name);
    candidates.push_back("help");
    if (!matches_.sub && !root_.version.empty()) candidates.push_back("version");

    std::vector<std::string> tips;
    // Only the first tip that applies is given: a close spelling, then the candidates
    // names_holding returns, then, before any subcommand, the subcommands that own the option.
    if (auto near = did_you_mean(name, candidates)) {
      tips.push_back("tip: a similar argument exists: '--" + std::string(*near) + "'");
    } else if (const auto holders = names_holding(name, candidates); !holders.empty()) {
      std::string names;
      for (std::string_view holder : holders) names += (names.empty() ? "'--" : ", '--") + std::string(holder) + "'";
      tips.push_back(holders.size() == 1 ? "tip: a similar argument exists: " + names
                                         : "tip: similar arguments exist: " + names);
    } else if (!matches_.sub) {
      // Given before the subcommand name: say where it belongs.
      std::string owners;
      for (const CommandSpec& sub : root_.subcommands)
        if (sub.find_option(name)) owners += (owners.empty() ? "'" : " or '") + std::string(sub.name) + "'";
      if (!owners.empty())
        tips.push_back("tip: '--" + shown_argument(name) + "' is an option of " + owners +
                       ": write it after the subcommand name");
    }
    return error(Kind::unknown_argument, "unexpected argument " + in_quotes(arg) + " found", std::move(tips));
  }

  // An option of another subcommand, given to this one: whose it is, and
  // how this one sets the same value where it can. The option's value is
  // the one given with it, after "=" or as the next argument, else its
  // value name.
  std::optional<std::string> other_command_tip(std::string_view name,
                                               std::optional<std::string_view> inline_value) const {
    const CommandSpec& here = current();
    std::string owners;
    const ArgSpec* theirs = nullptr;
    for (const CommandSpec& sub : root_.subcommands) {
      // The current subcommand is skipped because its own options were already searched.
      if (&sub == &here) continue;
      const ArgSpec* spec = sub.find_option(name);
      if (!spec) continue;
      owners += (owners.empty() ? "'" : " or '") + std::string(sub.name) + "'";
      // Every owner is named, but only the first owner's other_ways are consulted.
      if (!theirs) theirs = spec;
    }
    if (!theirs) return std::nullopt;
    std::string tip = "tip: '--" + shown_argument(name) + "' is an option of " + owners;
    for (const OtherWay& way : theirs->other_ways) {
      if (way.command != here.name) continue;
      std::string value(theirs->value_name);
      if (inline_value) {
        value = shown_argument(*inline_value);
      } else if (theirs->takes_value() && pos_ + 1 < args_.size() && value_like(args_[pos_ + 1])) {
        value = shown_argument(args_[pos_ + 1]);
      }
      std::string instead(way.instead);
      // Only the first "{}" in the instead text is replaced.
      if (const auto at = instead.find("{}"); at != std::string::npos) instead.replace(at, 2, value);
      tip += "; for '" + std::string(here.name) + "', " + instead;
    }
    return tip;
  }

  std::optional<MatchOutcome> positional_arg(const std::string& arg) {
    // Before a subcommand is chosen, and only when the root has some, the first positional must
    // name one.
    if (!matches_.sub && !root_.subcommands.empty()) {
      // Every remaining argument, dashes included, is taken as a subcommand name, and matching
      // ends there.
      if (arg == help_command().name) return help_for(args_.subspan(pos_ + 1));
      if (const CommandSpec* sub = root_.find_subcommand(arg)) {
        matches_.sub.emplace();
        matches_.sub->spec = sub;
        return std::nullopt;
      }
      return unknown_subcommand(arg, root_);
    }
    const ArgSpec* spec = current().positional(positionals_);
    if (!spec)
      return error(Kind::unexpected_argument, "unexpected argument " + in_quotes(arg) + " found");
    // A once positional moves positionals_ to the next declared slot. A repeating one keeps its
    // slot, so every further positional lands in it.
    if (spec->repeat == Repeat::once) ++positionals_;
    return store(current_matches(), *spec, arg);
  }

  // `help NAME…`: the help page of the command the names lead to.
  MatchOutcome help_for(std::span<const std::string> names) {
    CommandPath p{&root_};
    for (const std::string& name : names) {
      const CommandSpec& at = *p.back();
      const CommandSpec* next = at.find_subcommand(name);
      // help counts as a subcommand of the root only, so "help help" resolves but "help sub help"
      // does not.
      if (!next && &at == &root_ && name == help_command().name) next = &help_command();
      if (!next) return unknown_subcommand(name, at);
      p.push_back(next);
    }
    return HelpRequest{std::move(p)};
  }

  UsageError unknown_subcommand(std::string_view name, const CommandSpec& parent) const {
    std::vector<std::string_view> candidates;
    for (const CommandSpec& sub : parent.subcommands) candidates.push_back(sub.name);
    if (!parent.subcommands.empty()) candidates.push_back(help_command().name);
    std::vector<std::string> tips;
    if (auto near = did_you_mean(name, candidates))
      tips.push_back("tip: a similar subcommand exists: '" + std::string(*near) + "'");
    // The path is always the root's, even when the unknown name was nested after help.
    return UsageError{Kind::unknown_subcommand, "the subcommand " + in_quotes(name) + " wasn't recognized",
                      std::move(tips), CommandPath{&root_}};
  }

  std::vector<std::string> possible_values_tip(const ArgSpec& spec) const {
    if (spec.possible_values.empty()) return {};
    std::string list;
    for (const PossibleValue& v : spec.possible_values) list += (list.empty() ? "" : ", ") + std::string(v.name);
    return {"[possible values: " + list + "]"};
  }

  // Checks one raw value against the argument's kind and records it.
  std::optional<MatchOutcome> store(CommandMatches& target, const ArgSpec& spec, std::string_view raw) {
    // Repetition is tracked per ArgSpec address across root and subcommand; arguments that repeat
    // skip the check and accumulate values.
    if (spec.repeat == Repeat::once && !given_.insert(&spec).second)
      return error(Kind::repeated, "the argument '" + display_name(spec) + "' cannot be used multiple times");
    // operator[] creates the entry before validation; a refused value leaves it empty, but the
    // error ends matching anyway.
    std::vector<Value>& values = target.values[spec.id];
    auto invalid = [&](std::string reason, std::vector<std::string> tips = {}) {
      std::string message = "invalid value " + in_quotes(raw) + " for '" + display_name(spec) + "'";
      if (!reason.empty()) message += ": " + reason;
      return error(Kind::invalid_value, std::move(message), std::move(tips));
    };
    switch (spec.kind) {
      case ValueKind::flag:
      // Flags and paths are stored as raw bytes, without the UTF-8 check that text and choice
      // values get.
      case ValueKind::path:
        values.push_back({std::string(raw)});
        return std::nullopt;
      case ValueKind::unsigned32:
      case ValueKind::count: {
        // count allows the full 64-bit range and unsigned32 stops at 4294967295; the raw text is
        // kept beside the number.
        const std::uint64_t max = spec.kind == ValueKind::count ? std::numeric_limits<std::uint64_t>::max()
                                                                : std::numeric_limits<std::uint32_t>::max();
        auto parsed = parse_unsigned(raw, max);
        if (auto* reason = std::get_if<std::string>(&parsed)) return invalid(std::move(*reason));
        values.push_back({std::string(raw), std::get<std::uint64_t>(parsed)});
        return std::nullopt;
      }
      case ValueKind::text:
      case ValueKind::choice:
        break;
    }
    if (!text::is_valid_utf8(raw))
      return error(Kind::invalid_utf8, "invalid UTF-8 was detected in the value of '" + display_name(spec) + "'");
    if (spec.kind == ValueKind::choice) {
      std::vector<std::string_view> names;
      for (const PossibleValue& v : spec.possible_values) {
        // Choice matching is exact and case-sensitive.
        if (v.name == raw) {
          values.push_back({std::string(raw)});
          return std::nullopt;
        }
        names.push_back(v.name);
      }
      std::vector<std::string> tips;
      if (auto near = did_you_mean(raw, names)) tips.push_back("tip: a similar value exists: '" + std::string(*near) + "'");
      for (std::string& tip : possible_values_tip(spec)) tips.push_back(std::move(tip));
      return invalid({}, std::move(tips));
    }
    if (spec.repeat == Repeat::many_split) {
      // Empty pieces are kept: "a,,b" gives "a", "", "b", and "a," gives "a" and "". When comma is
      // npos, substr takes the rest.
      for (std::size_t from = 0;;) {
        const std::size_t comma = raw.find(',', from);
        values.push_back({std::string(raw.substr(from, comma - from))});
        if (comma == std::string_view::npos) break;
        from = comma + 1;
      }
      return std::nullopt;
    }
    values.push_back({std::string(raw)});
    return std::nullopt;
  }

  // This covers only the command's own args. A non-flag without a default stays absent, so find
  // returns null for it.
  static void fill_defaults(CommandMatches& m) {
    for (const ArgSpec& arg : m.spec->args) {
      if (m.values.contains(arg.id)) continue;
      if (arg.kind == ValueKind::flag)
        m.values[arg.id].push_back({"false"});
      else if (arg.default_value)
        m.values[arg.id].push_back({std::string(*arg.default_value)});
    }
  }

  const CommandSpec& root_;
  std::span<const std::string> args_;
  std::size_t pos_ = 0;
  bool options_ended_ = false;
  std::size_t positionals_ = 0;  // positional arguments of the current command taken so far
  // Holds every once argument already stored, whether it landed in the root's matches or the
  // subcommand's.
  std::set<const ArgSpec*> given_;
  Matches matches_;
};

}  // namespace

// Each call builds a fresh Matcher, so no state carries over between calls.
MatchOutcome match_args(const CommandSpec& root, std::span<const std::string> args) {
  return Matcher(root, args).run();
}

}  // namespace cli
