/*
 * Finds the user's global git excludes file by parsing git configuration text itself. ConfigReader
 * walks the text once, carrying the current section across lines, and hands each `key = value` to
 * a callback. `read_text_setting` keeps the last core.excludesFile it sees and reads include.path
 * files in place, recursing through `read_file_setting`, so one optional records the last setting
 * across every file read. `global_excludes_file` reads the config files in order and falls back to
 * an ignore file.
 */
#include "plugins/walker/git_config.hpp"

#include "plugins/walker/files.hpp"

#include <cstdlib>
#include <vector>

namespace plugins::walker {
namespace {

// Top-level text is depth 0 and includes are followed while depth is below 10, which also ends a
// file that includes itself.
constexpr int kMaxIncludeDepth = 10;

// Git names are ASCII; the locale has no say.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_key_char(char c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '-'; }

// ASCII only, so the result never depends on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Only "~" and a "~/" prefix expand; "~user" and every value when HOME is unknown stay as given.
std::string expand_home(const std::string& value, const UserDirs& dirs) {
  if (dirs.home.empty()) return value;
  if (value == "~") return dirs.home;
  if (value.starts_with("~/")) return dirs.home + value.substr(1);
  return value;
}

// One pass over configuration text, calling `setting` with the lower-cased
// section, the subsection (empty for none) and the lower-cased key of every
// `key = value` line.
class ConfigReader {
 public:
  explicit ConfigReader(std::string_view text) : t_(text) {}

  template <class Fn>
  void each(Fn&& setting) {
    while (pos_ < t_.size()) {
      const char c = t_[pos_];
      if (is_blank(c) || c == '\n') {
        ++pos_;
      } else if (c == '#' || c == ';') {
        skip_line();
      } else if (c == '[') {
        if (!header()) return;
      } else if (is_alpha(c)) {
        const size_t start = pos_;
        while (pos_ < t_.size() && is_key_char(t_[pos_])) ++pos_;
        const std::string key = lower(t_.substr(start, pos_ - start));
        while (pos_ < t_.size() && is_blank(t_[pos_])) ++pos_;
        // A bare key followed only by a newline or a comment calls nothing; any other text after
        // the key ends reading.
        if (pos_ < t_.size() && t_[pos_] == '=') {
          ++pos_;
          std::string value;
          if (!read_value(value)) return;
          setting(section_, subsection_, key, value);
        } else if (pos_ < t_.size() && t_[pos_] != '\n' && t_[pos_] != '#' && t_[pos_] != ';') {
          return;  // garbage after a key
        }
      } else {
        // A line opening with any other character, a digit for one, ends reading.
        return;
      }
    }
  }

 private:
  void skip_line() {
    while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
  }

  // [section], [section "subsection"] or the older [section.subsection].
  bool header() {
    // The name ends at ']', a quote, a blank or a newline. "[Core.X]" gives section "core" and
    // subsection "x"; a quoted subsection keeps its case and is appended to any dotted one.
    ++pos_;
    const size_t start = pos_;
    while (pos_ < t_.size() && t_[pos_] != ']' && t_[pos_] != '"' && !is_blank(t_[pos_]) && t_[pos_] != '\n') ++pos_;
    std::string_view name = t_.substr(start, pos_ - start);
    subsection_.clear();
    if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
      subsection_ = lower(name.substr(dot + 1));
      name = name.substr(0, dot);
    }
    section_ = lower(name);
    while (pos_ < t_.size() && is_blank(t_[pos_])) ++pos_;
    if (pos_ < t_.size() && t_[pos_] == '"') {
      ++pos_;
      while (pos_ < t_.size() && t_[pos_] != '"') {
        if (t_[pos_] == '\n') return false;
        // A backslash inside quotes takes the next character literally.
        if (t_[pos_] == '\\' && pos_ + 1 < t_.size()) ++pos_;
        subsection_ += t_[pos_++];
      }
      // An unclosed quote fails the header and so stops reading.
      if (pos_ >= t_.size()) return false;
      ++pos_;
    }
    if (pos_ >= t_.size() || t_[pos_] != ']') return false;
    ++pos_;
    return true;
  }

  // A value: quotes group, backslash escapes, "#" and ";" start a comment
  // outside quotes, unquoted surrounding blanks are dropped.
  bool read_value(std::string& out) {
    bool quoted = false;
    // For `"a b" c  ` the quoted blank is kept, the trailing blanks are not, and the value is "a b
    // c".
    size_t keep = 0;  // length of out without trailing unquoted blanks
    while (pos_ < t_.size() && is_blank(t_[pos_])) ++pos_;
    while (pos_ < t_.size()) {
      const char c = t_[pos_++];
      if (c == '\n') {
        if (quoted) return false;
        break;
      }
      if (!quoted && (c == '#' || c == ';')) {
        skip_line();
        break;
      }
      if (c == '"') {
        quoted = !quoted;
        keep = out.size();
        continue;
      }
      if (c == '\\') {
        if (pos_ >= t_.size()) return false;
        const char e = t_[pos_++];
        // Backslash-newline continues the value on the next line.
        if (e == '\n') continue;
        if (e == 'n') out += '\n';
        else if (e == 't') out += '\t';
        else if (e == 'b') out += '\b';
        else if (e == '"' || e == '\\') out += e;
        else return false;
        keep = out.size();
        continue;
      }
      out += c;
      if (quoted || !is_blank(c)) keep = out.size();
    }
    if (quoted) return false;
    out.resize(keep);
    return true;
  }

  std::string_view t_;
  size_t pos_ = 0;
  std::string section_, subsection_;
};

void read_file_setting(const std::filesystem::path& file, const UserDirs& dirs, int depth,
                       std::optional<std::string>& value);

void read_text_setting(std::string_view text, const std::filesystem::path& config_dir, const UserDirs& dirs,
                       int depth, std::optional<std::string>& value) {
  ConfigReader(text).each([&](const std::string& section, const std::string& subsection, const std::string& key,
                              const std::string& v) {
    // Every setting inside a subsection is ignored, whether core, include or any other section.
    if (!subsection.empty()) return;
    if (section == "core" && key == "excludesfile") {
      // A later setting overwrites an earlier one; includes are read where they appear, so file
      // order decides which wins.
      value = v;
    } else if (section == "include" && key == "path" && depth < kMaxIncludeDepth && !v.empty()) {
      std::filesystem::path included = expand_home(v, dirs);
      // A relative include is taken against the folder of the file that names it.
      if (included.is_relative()) included = config_dir / included;
      read_file_setting(included, dirs, depth + 1, value);
    }
  });
}

void read_file_setting(const std::filesystem::path& file, const UserDirs& dirs, int depth,
                       std::optional<std::string>& value) {
  auto text = read_file(file);
  // A missing or unreadable file is skipped silently, and what was read before stays.
  if (!text || !*text) return;
  read_text_setting(**text, file.parent_path(), dirs, depth, value);
}

}  // namespace

UserDirs user_dirs_from_environment() {
  UserDirs dirs;
  if (const char* home = std::getenv("HOME")) dirs.home = home;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) dirs.xdg_config_home = xdg;
  return dirs;
}

void read_excludes_setting(std::string_view text, const std::filesystem::path& config_dir, const UserDirs& dirs,
                           std::optional<std::string>& value) {
  read_text_setting(text, config_dir, dirs, 0, value);
}

std::optional<std::filesystem::path> global_excludes_file(const UserDirs& dirs,
                                                          const std::filesystem::path& work_tree) {
  namespace fs = std::filesystem;
  std::vector<fs::path> configs;
  // The XDG config replaces ~/.config/git/config; only one of the two is read.
  if (!dirs.xdg_config_home.empty()) {
    configs.push_back(fs::path(dirs.xdg_config_home) / "git" / "config");
  } else if (!dirs.home.empty()) {
    configs.push_back(fs::path(dirs.home) / ".config" / "git" / "config");
  }
  // Read last, so its setting overrides one from the XDG-side file.
  if (!dirs.home.empty()) configs.push_back(fs::path(dirs.home) / ".gitconfig");

  std::optional<std::string> setting;
  for (const fs::path& config : configs) read_file_setting(config, dirs, 0, setting);
  if (setting) {
    // An explicit empty setting means no global file at all, with no fallback.
    if (setting->empty()) return std::nullopt;
    fs::path file = expand_home(*setting, dirs);
    // Relative paths are taken against the work tree, not the folder of the config.
    return file.is_relative() ? work_tree / file : file;
  }
  // Without any setting, the default ignore path is returned whether or not it exists.
  if (!dirs.xdg_config_home.empty()) return fs::path(dirs.xdg_config_home) / "git" / "ignore";
  if (!dirs.home.empty()) return fs::path(dirs.home) / ".config" / "git" / "ignore";
  return std::nullopt;
}

}  // namespace plugins::walker
