#include "plugins/languages/go/module_path.hpp"

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/file/tree.hpp"
#include "platform/text/escape.hpp"
#include "plugins/languages/shared/source.hpp"

namespace plugins::go::structure {
namespace {

constexpr std::string_view kSpace = " \t\r\n\v\f";
constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text, std::string_view chars) {
  const size_t first = text.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

// The path after the module word and its blanks.
std::optional<std::string> declared_path(std::string_view rest) {
  if (rest.empty()) return std::nullopt;
  const char quote = rest.front();
  std::string_view path;
  if (quote == '"' || quote == '`') {
    const size_t close = rest.find(quote, 1);
    if (close == std::string_view::npos) return std::nullopt;
    path = rest.substr(1, close - 1);
  } else {
    path = rest.substr(0, std::min(rest.find_first_of(kSpace), rest.find("//")));
  }
  if (path.empty()) return std::nullopt;
  return std::string(path);
}

// The text after the module word and its blanks on the first line that
// is a module directive, and that line's number; none when no line is one.
struct ModuleLine {
  std::string_view rest;
  std::size_t line = 0;
};

std::optional<ModuleLine> module_line(std::string_view manifest, std::string_view directive) {
  const std::string_view word = trimmed(directive, kSpace);
  if (word.empty()) return std::nullopt;
  for (std::size_t number = 1; !manifest.empty(); ++number) {
    const size_t end = manifest.find('\n');
    const std::string_view line = trimmed(manifest.substr(0, end), kSpace);
    manifest = end == std::string_view::npos ? std::string_view{} : manifest.substr(end + 1);
    if (!line.starts_with(word) || line.size() == word.size()) continue;
    const std::string_view after = line.substr(word.size());
    if (kBlanks.find(after.front()) == std::string_view::npos) continue;
    return ModuleLine{after.substr(after.find_first_not_of(kBlanks)), number};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> module_path(std::string_view manifest, std::string_view directive) {
  const std::optional<ModuleLine> found = module_line(manifest, directive);
  if (!found) return std::nullopt;
  return declared_path(found->rest);
}

std::string module_fault(std::string_view manifest, std::string_view directive) {
  const std::optional<ModuleLine> found = module_line(manifest, directive);
  if (found) {
    return "line " + std::to_string(found->line) + ": its module path is empty or its quote is never closed";
  }
  return "no line declares one (" + text::quoted(trimmed(directive, kSpace)) + " and a path)";
}

std::optional<std::string> read_module_path(const std::filesystem::path& root, std::string_view file,
                                            std::string_view directive, std::string* fault) {
  const std::filesystem::path manifest = root / file;
  // Opened by the way it was judged to take, links inside the tree followed,
  // and read through that descriptor: a link swapped in since is not read.
  fileio::Descriptor opened(-1);
  const fileio::Place place = fileio::TreeRoot(root).open(manifest, opened);
  if (place != fileio::Place::regular_file) {
    if (fault != nullptr && place == fileio::Place::outside) {
      *fault = " cannot be read: it leads outside the analysed folder, which is not read";
    } else if (fault != nullptr && place == fileio::Place::other) {
      *fault = " cannot be read: it is no regular file";
    }
    return std::nullopt;
  }
  const error::Result<std::string> text = fileio::read_opened(opened.get(), fileio::kMaxSourceBytes);
  if (!text) {
    // One too large is said where every file too large is.
    if (!shared::warn_if_over_limit(manifest, root, "go") && fault != nullptr) {
      *fault = " cannot be read: " + text::escape_controls(text.error().message());
    }
    return std::nullopt;
  }
  std::optional<std::string> path = module_path(*text, directive);
  if (!path && fault != nullptr) *fault = " declares no module path: " + module_fault(*text, directive);
  return path;
}

}  // namespace plugins::go::structure
