// The tree's manifests as the survey (survey.hpp) reads them: within a
// budget of bytes for all of them, and for what they name: a dependency's
// `path` (or `base`) in any dependency table (at the top, in `[workspace]`
// and in each `[target.…]`), in `[patch]` and `[replace]`,
// `package.workspace`, and the members and `exclude` of `[workspace]`; and
// what cargo's answer is judged by (manifest_facts.hpp: the package's name
// and version, its targets, its dependencies' names). Only the statements
// that may hold those keys are parsed (tomlio's key_paths.hpp), within a
// second budget of bytes for all of them, sized to what real manifests hold
// there.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file/tree.hpp"
#include "plugins/languages/rust/cargo/manifest_facts.hpp"
#include "platform/toml/key_paths.hpp"
#include "platform/toml/toml.hpp"

namespace plugins::rust::cargo {

// A path a manifest names: a folder, whose manifest cargo reads (`read`),
// or one it only names (an `exclude`, the part of a member pattern before
// its first wildcard).
struct NamedPath {
  std::string path;
  bool read;
  std::string written;  // as the manifest writes it, when that is not `path`
  // A dependency's path base (`base = "…"`): the folder `path` is taken from
  // is cargo's to choose, so the path cannot be placed here. The base as
  // written when it is a string, else empty.
  std::optional<std::string> base = std::nullopt;
};

// The paths a manifest names, in the order of its keys.
std::vector<NamedPath> named_paths(const toml::table& doc);

// The key paths `named_paths` reads.
std::span<const tomlio::KeyPath> naming_keys();

// The key paths the survey reads: those and the facts' (manifest_facts.hpp).
std::span<const tomlio::KeyPath> survey_keys();

// One manifest's statements that may lead to `wanted`, read as the survey
// reads every manifest: its file within `most` bytes (and the size limit of
// a source file), the statements kept within `key_most` bytes, then parsed.
struct ManifestKeysRead {
  enum class Fault : unsigned char {
    none,
    gone,            // nothing is there
    unreadable,      // not a regular file, or the system refused it
    too_large,       // the file holds more than a source file may
    over_budget,     // the file holds more than `most` bytes, less than a source file may
    keys_too_large,  // the statements kept hold more than `key_most` bytes
    unparsed,        // the statements cannot be lexed or parsed
  };
  Fault fault = Fault::none;
  std::string why;             // of `unreadable`, `too_large` and `unparsed`: the reader's or the parser's words
  std::size_t bytes = 0;       // the file's
  std::size_t key_bytes = 0;   // the statements kept
  bool workspace = false;      // whether any key or header begins with `workspace`
  toml::table table;           // the statements kept, parsed
};
ManifestKeysRead read_manifest(const std::filesystem::path& manifest, std::span<const tomlio::KeyPath> wanted,
                               std::size_t most, std::size_t key_most);

// A manifest of the tree `tree`, read as above but opened once beneath it
// (TreeRoot::open: links followed only while they stay inside) and read
// from the descriptor it was judged by: a manifest swapped for a link that
// leads outside between the survey's look and this read is `unreadable`
// (kLeadsOutside), never read.
ManifestKeysRead read_manifest(const fileio::TreeRoot& tree, const std::filesystem::path& manifest,
                               std::span<const tomlio::KeyPath> wanted, std::size_t most, std::size_t key_most);

// Why a manifest of the tree that leads outside it is not read.
inline constexpr std::string_view kLeadsOutside = "it leads outside the analysed tree";

// The manifests kept to read, and their reading.
class ManifestRead {
 public:
  // What a manifest costs of the budget of bytes besides its bytes, so that
  // many empty manifests are bounded too.
  static constexpr std::size_t kFileCost = 4096;

  // `bytes` of manifests read in all, `key_bytes` of their statements parsed.
  ManifestRead(std::size_t bytes, std::size_t key_bytes) : bytes_(bytes), key_bytes_(key_bytes) {}

  // Keeps a manifest of the tree to read: the first ones in byte order, as
  // many as the budget of bytes may take.
  void keep(const std::string& path);

  // Reads the kept manifests in byte order, each opened beneath `tree` (the
  // analysed tree, which holds them all), keeps its facts, and gives what
  // each names to `named` (the manifest, its paths), until it answers
  // false. A manifest whose names are not known (it cannot be read or
  // parsed, or lies past the budget) is given to `unknown` with the reason.
  void read(const fileio::TreeRoot& tree,
            const std::function<bool(const std::filesystem::path&, const std::vector<NamedPath>&)>& named,
            const std::function<void(const std::filesystem::path&, std::string)>& unknown);

  std::size_t parsed() const { return parsed_; }
  // The facts of the manifests read, by their paths.
  std::map<std::string, ManifestFacts> take_facts() { return std::move(facts_); }

 private:
  std::size_t bytes_;
  std::size_t key_bytes_;
  std::set<std::string> kept_;          // in byte order
  std::optional<std::string> unkept_;   // the first manifest past the budget
  std::size_t parsed_ = 0;
  std::map<std::string, ManifestFacts> facts_;
};

}  // namespace plugins::rust::cargo
