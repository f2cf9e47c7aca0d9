#include "cli/config/manifest_tables.hpp"

#include "platform/toml/document.hpp"
#include "platform/toml/key_depth.hpp"
#include "platform/toml/key_paths.hpp"

namespace cli::config {

namespace {

// `workspace.metadata.vorlix` and `package.metadata.vorlix`, with every key
// below them.
constexpr tomlio::KeyStep kWorkspaceTable[] = {"workspace", "metadata", "vorlix"};
constexpr tomlio::KeyStep kPackageTable[] = {"package", "metadata", "vorlix"};
constexpr tomlio::KeyPath kProjectTables[] = {{kWorkspaceTable, tomlio::Below::everything},
                                              {kPackageTable, tomlio::Below::everything}};

}  // namespace

error::Result<toml::table> parse_manifest_tables(std::string_view manifest, std::size_t most_keys_and_values) {
  // A key too deep to parse refuses the manifest wherever it stands, as
  // ever; below the tables read, it would be lost from what is taken out.
  if (auto deep = tomlio::check_keys(manifest); !deep.ok()) return std::move(deep).error();
  {
    // What is kept is pieces of the manifest's text, each with a line break:
    // never much more than the manifest.
    const auto kept = tomlio::statements_toward(manifest, kProjectTables, {.headers = true}).kept;
    if (kept.ok()) {
      auto parsed = tomlio::parse(kept->text, tomlio::Version::toml_1_1, most_keys_and_values);
      if (parsed.ok()) return parsed;
    }
  }
  return tomlio::parse(manifest, tomlio::Version::toml_1_1, most_keys_and_values);
}

}  // namespace cli::config
