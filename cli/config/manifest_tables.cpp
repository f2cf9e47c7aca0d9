#include "cli/config/manifest_tables.hpp"

#include <array>
#include <limits>

#include "platform/toml/document.hpp"
#include "platform/toml/key_depth.hpp"
#include "plugins/languages/rust/cargo/manifest_keys.hpp"

namespace cli::config {

namespace {

using plugins::rust::cargo::WantedKey;

// `workspace.metadata.vorlix` and `package.metadata.vorlix` with every key
// below them, down to the deepest key a document may have.
std::span<const WantedKey> project_table_keys() {
  using Path = std::array<std::string_view, tomlio::kMaxKeyDepth>;
  static const std::array<Path, 2> kPaths = [] {
    std::array<Path, 2> paths;
    for (Path& path : paths) {
      path.fill("*");
      path[1] = "metadata";
      path[2] = "vorlix";
    }
    paths[0][0] = "workspace";
    paths[1][0] = "package";
    return paths;
  }();
  static const std::array<WantedKey, 2> kKeys{WantedKey(kPaths[0]), WantedKey(kPaths[1])};
  return kKeys;
}

}  // namespace

error::Result<toml::table> parse_manifest_tables(std::string_view manifest, std::size_t most_keys_and_values) {
  // A key too deep to parse refuses the manifest wherever it stands, as
  // ever; below the tables read, it would be lost from what is taken out.
  if (auto deep = tomlio::check_keys(manifest); !deep.ok()) return std::move(deep).error();
  {
    // What is kept is pieces of the manifest's text, each with a line break:
    // never much more than the manifest.
    const auto kept = plugins::rust::cargo::manifest_tables(manifest, project_table_keys(),
                                                            std::numeric_limits<std::size_t>::max());
    if (kept.ok()) {
      auto parsed = tomlio::parse(kept->text, tomlio::Version::toml_1_1, most_keys_and_values);
      if (parsed.ok()) return parsed;
    }
  }
  return tomlio::parse(manifest, tomlio::Version::toml_1_1, most_keys_and_values);
}

}  // namespace cli::config
