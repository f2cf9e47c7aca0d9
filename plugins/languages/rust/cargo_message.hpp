// What cargo said when it failed, as the cause of an error, with nothing of
// a file outside the analysed tree in it.
//
// cargo quotes the values of the manifests it reads: `invalid type: string
// "…", expected a boolean`, `but `…` is unknown`, `unexpected character
// '…'`. A tree can make cargo read a file outside it (a path dependency on
// `../outside`, a link, the root of a workspace above it), whose values are
// no business of the tree's analysis. So what cargo said is relayed whole
// only when it is about the tree alone: every path it names (the file of a
// ` --> file:line:column` line, an absolute path in backticks, in quotes or
// in parentheses, or standing alone) leads inside the tree once its
// symbolic links are followed, and no manifest outside the tree takes part
// as the workspace's root. Otherwise, and when it names no path at all
// (nothing places it), it is relayed without the values it quotes: text in
// backticks, double quotes or single quotes, and the URLs it names, become
// "…"; the paths cargo writes in backticks stay (a package's name and
// version before its path go), and so do the file, line and column of each
// message.
//
// The judgement is made for all cargo said at once, not message by
// message: a value that holds a line break can make one message look like
// two.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace plugins::rust {

class CargoScope {
 public:
  // The analysed tree (made canonical here) and the manifest cargo is
  // given. When the manifest lies outside the tree, or cargo may take a
  // manifest outside it for the workspace's root (a `Cargo.toml` above the
  // tree that cargo reads when looking for one, or the root the manifest
  // names with `package.workspace`), every manifest's values may come from
  // outside: a member inherits its edition, its version, its dependencies
  // from the root.
  CargoScope(const std::filesystem::path& tree, const std::filesystem::path& manifest);

  // Whether `path` (absolute, or relative to "/", where cargo runs) leads
  // inside the tree with its links followed, whether or not anything is at
  // its end; a path whose links loop leads nowhere, so not inside.
  bool inside(std::string_view path) const;
  // Whether a manifest outside the tree may lend values to the workspace.
  bool outside_root() const { return outside_root_; }

 private:
  std::filesystem::path tree_;
  bool outside_root_ = false;
};

// The most paths a message is looked at for; past them it is relayed
// without values.
inline constexpr std::size_t kMaxCargoPaths = 256;

// `cargo_said(err)`, whole when it is about the tree alone, else without
// the values it quotes (see above).
std::string relay_cargo_error(std::string_view err, const CargoScope& scope);

// `said` without the values it quotes.
std::string without_quoted_values(std::string_view said);

}  // namespace plugins::rust
