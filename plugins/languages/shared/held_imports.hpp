// The imports of a language's files that become external nodes although
// the analysed tree holds what they name: a package kept below a folder the
// resolution does not look in (a distribution's src folder in a repository
// of several, a package of a workspace) or a header below a folder that is
// no include folder. The graph shows them as outside code, which is no
// fault of the resolution but of the folder analysed, so the language's
// `structure` counts them and says so once, in one warning: the count, the
// first of them by path and line, where the tree holds what it names, and
// the way to have them resolved. So are those of a module the language's
// walk never reaches, whatever the settings (a TypeScript file beside the
// `src` folder it reads), whose edges end at no node.
//
// They are counted as the lost imports are (lost_imports.hpp): the example
// is the first by path and line, so that the warning does not depend on the
// walk's order. With it goes the key of what it names (a package, a
// header's path), by which the caller finds the folders to name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "plugins/languages/shared/lost_imports.hpp"

namespace plugins::shared {

class HeldImports {
 public:
  HeldImports() = default;
  // The files whose imports count for nothing: those of `ignored`, which
  // must outlive the counts (their nodes never reach the graph).
  explicit HeldImports(const IgnoredFiles& ignored) : counted_(ignored) {}

  // Counts one import of `file` (as listed, below the root) at `line` and
  // takes it as the example when it comes first by path and line: true
  // then, and the caller gives its text and key with `describe`.
  bool count_as_example(std::string_view file, std::uint32_t line) { return counted_.count_as_example(file, line); }
  // The example's text as the warning shows it after its place
  // ("imports \"acme.util\""), and the key of what it names ("acme").
  void describe(std::string_view text, std::string_view key) {
    counted_.describe(text);
    key_.assign(key);
  }

  std::size_t size() const { return counted_.size(); }
  const std::string& key() const { return key_; }

  // Nothing when none was counted; else the warning
  // "⚠ <lang>: <N> <what>, e.g. <file below root>:<line> <text>; <tail>",
  // `what` in the singular for one (`one`) and the plural for more (`many`).
  void warn(std::string_view lang, std::string_view one, std::string_view many, const std::filesystem::path& root,
            std::string_view tail) const;

 private:
  LostImports counted_;
  std::string key_;
};

// Folders below the root (relative texts, in the order given) as a warning
// names them: the first `shown`, escaped and joined by ", ", then
// " and N more" for the rest ("a/src, b/src, c/src and 26 more").
std::string folder_list(std::span<const std::string> folders, std::size_t shown = 3);

// Texts each quoted (text::quoted) and joined by ", ": the values a warning
// shows or asks to be set ("\"lib\", \"src\"").
std::string quoted_list(std::span<const std::string> texts);

}  // namespace plugins::shared
