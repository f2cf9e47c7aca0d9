/*
 * Turns the grammar into the texts the command line prints itself: help pages, usage lines, usage
 * errors and the version line. A Styler value carries the colour choice into every helper, which
 * either wraps a text in ANSI escape sequences or returns it unchanged. render_help takes the last
 * command of a CommandPath, splits its arguments into positionals and options (adding the root's
 * global options), and writes each section through append_arg, which word-wraps help texts to a
 * fixed width.
 */
#include "cli/help.hpp"

#include <algorithm>

#include "platform/text/escape.hpp"

namespace cli {
namespace {

constexpr std::size_t kWidth = 100;       // help text is wrapped to this many columns
constexpr std::size_t kHelpIndent = 10;   // indent of an argument's help below its name

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kUnderline = "\x1b[4m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kReset = "\x1b[0m";

// Columns a text takes, counted as code points: every character of the help
// texts is one column wide.
std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  // Every byte that is not a UTF-8 continuation byte (10xxxxxx) counts as one column, so the three
  // bytes of "…" count once.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++width;
  return width;
}

struct Styler {
  bool colour;

  // Without colour the styles are dropped entirely. With colour, every painted text ends in a full
  // reset, so a painted piece placed inside another would also end the outer style.
  std::string paint(std::string_view text, std::string_view style1, std::string_view style2 = {}) const {
    if (!colour) return std::string(text);
    return std::string(style1) + std::string(style2) + std::string(text) + std::string(kReset);
  }
  std::string heading(std::string_view text) const { return paint(text, kBold, kUnderline); }
  std::string literal(std::string_view text) const { return paint(text, kBold); }
};

// Word-wraps one paragraph; every line starts with `indent` blanks. Runs of
// blanks inside a line are kept; a line break swallows the blank it replaces.
std::string wrap(std::string_view text, std::size_t indent) {
  // This is the width left after the indent, but never below 20: an indent of 10 gives 90, and an
  // indent of 80 or more gives 20.
  const std::size_t room = kWidth > indent + 20 ? kWidth - indent : 20;
  std::string out(indent, ' ');
  std::size_t line_width = 0;
  bool line_started = false;
  std::size_t from = 0;
  // The <= lets the words after the last blank be handled, because blank becomes the size there.
  // Two blanks in a row yield an empty word, and that empty word appends one blank, so "a  b"
  // comes back as "a  b".
  while (from <= text.size()) {
    std::size_t blank = text.find(' ', from);
    if (blank == std::string_view::npos) blank = text.size();
    const std::string_view word = text.substr(from, blank - from);
    const std::size_t width = display_width(word);
    if (!line_started) {
      if (!word.empty()) {
        out += word;
        line_width = width;
        line_started = true;
      }
    } else if (line_width + 1 + width > room && !word.empty()) {
      while (out.ends_with(' ')) out.pop_back();
      // Blanks that empty words left before the break are popped first, so no line ends in blanks.
      // A word wider than room still goes on a line of its own, unbroken.
      out += "\n" + std::string(indent, ' ') + std::string(word);
      line_width = width;
    } else {
      out += " ";
      out += word;
      line_width += 1 + width;
    }
    from = blank + 1;
  }
  return out;
}

// The first sentence of an about text, for the list of subcommands.
std::string_view summary(std::string_view about) {
  // The summary stops at the first ". ", so report's about text becomes "Write artifacts (HTML
  // viewer and/or JSON snapshot)"; an about text with no ". " shows whole.
  const std::size_t stop = about.find(". ");
  return stop == std::string_view::npos ? about : about.substr(0, stop);
}

// The help command is recognised by its address, which works because help_command always returns
// the same static object.
bool is_help_command(const CommandSpec& command) { return &command == &help_command(); }

// The heading line of one argument: "      --top <TOP>", "  [INPUT]".
std::string arg_heading(const ArgSpec& arg, const Styler& s) {
  // Positional headings are indented two columns and option headings six.
  if (arg.positional()) return "  " + s.literal(display_name(arg));
  std::string line = "      " + s.literal("--" + std::string(arg.long_name));
  if (arg.takes_value()) line += " <" + std::string(arg.value_name) + ">";
  return line;
}

void append_arg(std::string& out, const ArgSpec& arg, const Styler& s) {
  out += arg_heading(arg, s) + "\n";
  if (!arg.help.empty()) out += wrap(arg.help, kHelpIndent) + "\n";
  if (!arg.possible_values.empty()) {
    std::size_t name_width = 0;
    for (const PossibleValue& v : arg.possible_values)
      if (!v.help.empty()) name_width = std::max(name_width, v.name.size());
    out += "\n" + std::string(kHelpIndent, ' ') + "Possible values:\n";
    for (const PossibleValue& v : arg.possible_values) {
      std::string line = std::string(kHelpIndent, ' ') + "- " + s.literal(v.name);
      // The padding lines the helps up one column past the longest name: with quiet, summary and
      // verbose, the width is 7, so quiet gets 3 blanks and verbose gets 1.
      if (!v.help.empty()) line += ":" + std::string(name_width - v.name.size() + 1, ' ') + std::string(v.help);
      out += line + "\n";
    }
  }
  // The default is printed last, after a blank line, under the same indent as the help text.
  if (arg.default_value) out += "\n" + std::string(kHelpIndent, ' ') + "[default: " + std::string(*arg.default_value) + "]\n";
}

void append_builtin(std::string& out, std::string_view flags, std::string_view help, const Styler& s) {
  out += "  " + s.literal(flags) + "\n" + wrap(help, kHelpIndent) + "\n";
}

}  // namespace

std::string usage_line(const CommandPath& path) {
  std::string line;
  // The names are joined root first; back() on the next line requires a non-empty path.
  for (const CommandSpec* command : path) line += (line.empty() ? "" : " ") + std::string(command->name);
  const CommandSpec& last = *path.back();
  // The help command takes no options, so its usage line leaves out [OPTIONS].
  if (!is_help_command(last)) line += " [OPTIONS]";
  for (const ArgSpec& arg : last.args)
    if (arg.positional()) line += " " + display_name(arg);
  if (!last.subcommands.empty()) line += last.subcommand_required ? " <COMMAND>" : " [COMMAND]";
  return line;
}

std::string render_help(const CommandPath& path, bool colour) {
  const Styler s{colour};
  const CommandSpec& command = *path.back();
  const bool at_root = path.size() == 1;
  std::string out = wrap(command.about, 0) + "\n\n";
  out += s.heading("Usage:") + " " + s.literal(usage_line(path)) + "\n";

  if (!command.subcommands.empty()) {
    // The width starts at help's name because help is listed too. With check, report, docs and
    // help it is 6, so "docs" is followed by 6 − 4 + 2 = 4 blanks.
    std::size_t name_width = help_command().name.size();
    for (const CommandSpec& sub : command.subcommands) name_width = std::max(name_width, sub.name.size());
    out += "\n" + s.heading("Commands:") + "\n";
    auto entry = [&](const CommandSpec& sub) {
      out += "  " + s.literal(sub.name) + std::string(name_width - sub.name.size() + 2, ' ') +
             std::string(summary(sub.about)) + "\n";
    };
    for (const CommandSpec& sub : command.subcommands) entry(sub);
    entry(help_command());
  }

  std::vector<const ArgSpec*> positionals, options;
  // Arguments keep their declared order within each group, and the root's global options come
  // after the command's own options.
  for (const ArgSpec& arg : command.args) (arg.positional() ? positionals : options).push_back(&arg);
  // The root's global options are accepted, and so listed, on every subcommand.
  if (!at_root && !is_help_command(command))
    for (const ArgSpec& arg : path.front()->args)
      if (arg.global) options.push_back(&arg);

  if (!positionals.empty()) {
    out += "\n" + s.heading("Arguments:") + "\n";
    for (std::size_t i = 0; i < positionals.size(); ++i) {
      if (i) out += "\n";
      append_arg(out, *positionals[i], s);
    }
  }
  // The help command's page ends after Arguments: it has no Options section and no --help line.
  if (is_help_command(command)) return out;

  out += "\n" + s.heading("Options:") + "\n";
  for (const ArgSpec* arg : options) {
    append_arg(out, *arg, s);
    out += "\n";
  }
  append_builtin(out, "-h, --help", "Print help", s);
  // -V, --version is listed only on the root's page, and only when the root has a version.
  if (at_root && !command.version.empty()) {
    out += "\n";
    append_builtin(out, "-V, --version", "Print version", s);
  }
  return out;
}

std::string render_usage_error(const UsageError& error, bool colour) {
  const Styler s{colour};
  // The texts quote what was typed; whoever made them escaped it, and no
  // control character but the colours added here reaches the terminal.
  const auto plain = [](std::string_view text) { return text::escape_controls(text, text::kMultiLine); };
  std::string out = s.paint("error:", kBold, kRed) + " " + plain(error.message) + "\n";
  std::string tips;
  for (const std::string& line : error.tips) {
    // A line starting "tip:" is collected separately and printed after a blank line, below the
    // other notes. Its label is painted and the rest, from byte 4 on with its leading blank, is
    // escaped.
    if (line.starts_with("tip:"))
      tips += "  " + s.paint("tip:", kBold, kGreen) + plain(std::string_view(line).substr(4)) + "\n";
    else
      out += "  " + plain(line) + "\n";
  }
  if (!tips.empty()) out += "\n" + tips;
  out += "\n" + s.heading("Usage:") + " " + s.literal(usage_line(error.path)) + "\n";
  // Both the colour and no-colour forms end with the same pointer to --help on its own line.
  out += "\nFor more information, try '" + s.literal("--help") + "'.\n";
  return out;
}

std::string render_version(const CommandSpec& command) {
  return std::string(command.name) + " " + std::string(command.version) + "\n";
}

}  // namespace cli
