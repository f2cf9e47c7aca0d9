#include "plugins/languages/go/module_path.hpp"

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/file/tree.hpp"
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

}  // namespace

std::optional<std::string> module_path(std::string_view manifest, std::string_view directive) {
  const std::string_view word = trimmed(directive, kSpace);
  if (word.empty()) return std::nullopt;
  while (!manifest.empty()) {
    const size_t end = manifest.find('\n');
    const std::string_view line = trimmed(manifest.substr(0, end), kSpace);
    manifest = end == std::string_view::npos ? std::string_view{} : manifest.substr(end + 1);
    if (!line.starts_with(word) || line.size() == word.size()) continue;
    const std::string_view after = line.substr(word.size());
    if (kBlanks.find(after.front()) == std::string_view::npos) continue;
    return declared_path(after.substr(after.find_first_not_of(kBlanks)));
  }
  return std::nullopt;
}

std::optional<std::string> read_module_path(const std::filesystem::path& root, std::string_view file,
                                            std::string_view directive) {
  const std::filesystem::path manifest = root / file;
  // Opened by the way it was judged to take, links inside the tree followed,
  // and read through that descriptor: a link swapped in since is not read.
  fileio::Descriptor opened(-1);
  if (fileio::TreeRoot(root).open(manifest, opened) != fileio::Place::regular_file) return std::nullopt;
  const error::Result<std::string> text = fileio::read_opened(opened.get(), fileio::kMaxSourceBytes);
  if (!text) {
    shared::warn_if_over_limit(manifest, root, "go");
    return std::nullopt;
  }
  return module_path(*text, directive);
}

}  // namespace plugins::go::structure
