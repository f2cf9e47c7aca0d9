/*
 * Sorts the bare imports that became external nodes into three kinds and turns each kind into one
 * warning. count tests an import against the workspace in a fixed order: the analysed folder's own
 * package name, then another package of the tree, then a prefix that some tsconfig.json maps. The
 * first match decides, and the later tests are not tried. For the first two kinds it also tallies
 * which `paths` key maps each import, and mapped_clause turns those tallies into text. warn reads
 * what the count calls gathered.
 */
#include "plugins/languages/ecmascript/package_imports.hpp"

#include <algorithm>
#include <vector>

#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "plugins/languages/ecmascript/modules.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::ecmascript {
namespace {

// Whether the relative path `path` lies below the folder `folder`.
bool lies_below(std::string_view path, std::string_view folder) {
  // Strictly below: "a/src/x" lies below "a/src", while "a/src" itself and "a/srcx" do not.
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string import_text(std::string_view specifier) { return "imports " + text::quoted(specifier); }

// How many `paths` keys the warning of a kind of package import names, each
// with its count; the others are counted together.
constexpr std::size_t kKeysNamed = 4;

}  // namespace

PackageImports::PackageImports(const std::filesystem::path& root, const Workspace& workspace,
                               const shared::IgnoredFiles& ignored)
    : root_(root), workspace_(workspace), own_(ignored), others_(ignored), prefixed_(ignored) {
  std::vector<std::string> below;
  below.reserve(workspace.package_folders.size());
  for (const std::string& folder : workspace.package_folders) below.push_back(folder + "/*");
  package_folders_ = KeyIndex(std::vector<std::string_view>(below.begin(), below.end()));
}

bool PackageImports::count(std::string_view file, std::uint32_t line, std::string_view specifier,
                           std::string_view package) {
  // An empty own name matches nothing, so a workspace without a named package never counts imports
  // of its own.
  if (!workspace_.own_name.empty() && package == workspace_.own_name) {
    count_in(own_, file, line, specifier, package);
  } else if (workspace_.packages.contains(package)) {
    const std::optional<std::string>& below = relative(file);
    // A file outside the root, or one that the owning package's run does not read, is passed over,
    // yet count still returns true for it.
    if (below && read_by_own_run(*below)) count_in(others_, file, line, specifier, package);
  } else if (const Manifests::value_type* prefix = workspace_.prefix_of(specifier)) {
    if (prefixed_.count_as_example(file, line)) prefixed_.describe(import_text(specifier), prefix->first);
  } else {
    // false tells the caller that the import is of none of the three kinds.
    return false;
  }
  return true;
}

void PackageImports::count_in(Counted& kind, std::string_view file, std::uint32_t line, std::string_view specifier,
                              std::string_view package) {
  if (kind.all.count_as_example(file, line)) kind.all.describe(import_text(specifier), package);
  const std::optional<std::string>& below = relative(file);
  if (const std::optional<MappedName> name = below ? workspace_.name_of(*below, specifier) : std::nullopt) {
    const std::size_t before = kind.mapped.size();
    if (kind.mapped.count_as_example(file, line)) kind.mapped.describe(import_text(specifier), name->key);
    // by_key grows only when `mapped` actually took the import, so the per-key counts follow the
    // imports it counted, not those it passed over.
    if (kind.mapped.size() != before) ++kind.by_key[{name->file, name->key}];
  }
}

const std::optional<std::string>& PackageImports::relative(std::string_view file) {
  // A file's imports arrive together, so only a change of file recomputes the relative path; the
  // empty test covers the first call. The reference returned is to this cache, and it changes on
  // the next call with another file.
  if (last_file_.empty() || file != last_file_) {
    last_file_ = file;
    last_relative_ = shared::relative_text(file, root_);
  }
  return last_relative_;
}

bool PackageImports::read_by_own_run(std::string_view relative) {
  const KeyIndex::Key* nearest = package_folders_.longest_prefix(relative);
  // A file under no package folder belongs to the root's package, which is this run, so it is
  // read.
  if (nearest == nullptr) return true;
  const std::string* owner = &workspace_.package_folders[nearest->at];
  auto walked = walked_from_.find(*owner);
  if (walked == walked_from_.end()) {
    const SourceRoot source = find_source_root(root_ / *owner);
    std::optional<std::string> from;
    // A source root that leads out of the tree stores none, and then no file of that package
    // counts as read. Otherwise "packages/core" with a src folder stores "packages/core/src", so
    // "packages/core/src/a.ts" counts and "packages/core/build.js" does not.
    if (!source.outside) from = shared::relative_text(source.path.native(), root_).value_or(*owner);
    walked = walked_from_.emplace(*owner, std::move(from)).first;
  }
  return walked->second && lies_below(relative, *walked->second);
}

std::string PackageImports::mapped_clause(const Counted& kind) {
  const std::size_t mapped = kind.mapped.size();
  if (mapped == 0) return {};
  const std::size_t all = kind.all.size();
  std::string clause = "; ";
  if (mapped == all) {
    clause += all == 1 ? "it falls" : all == 2 ? "both fall" : "all " + std::to_string(all) + " fall";
  } else {
    clause += std::to_string(mapped) + " of them " + (mapped == 1 ? "falls" : "fall");
  }
  // The keys, most imports first, then by file and key.
  std::vector<std::pair<std::pair<std::string_view, std::string_view>, std::size_t>> keys(kind.by_key.begin(),
                                                                                          kind.by_key.end());
  // by_key is ordered by file, then key, and the stable sort by count keeps that order among equal
  // counts.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (keys.size() == 1) {
    return clause + " under " + text::quoted(keys.front().first.second) + " of the `paths` of " +
           text::escape_controls(keys.front().first.first) + ", which are not read";
  }
  // When every key comes from one tsconfig.json, the file is named once at the end, not after each
  // key.
  const bool one_file = std::all_of(keys.begin(), keys.end(),
                                    [&](const auto& key) { return key.first.first == keys.front().first.first; });
  std::vector<std::string> named;
  std::size_t rest = mapped;
  for (std::size_t at = 0; at < std::min(keys.size(), kKeysNamed); ++at) {
    const auto& [place, count] = keys[at];
    std::string item = text::quoted(place.second) + " (" + std::to_string(count) + ")";
    if (!one_file) item += (at == 0 ? " of the `paths` of " : " of those of ") + text::escape_controls(place.first);
    named.push_back(std::move(item));
    // rest ends as the imports of the keys left unnamed: counts 5, 3, 2, 1, 1, 1 of 13 mapped
    // imports name four keys totalling 11 and add "and 2 more keys (2)".
    rest -= count;
  }
  if (named.size() == keys.size()) {
    clause += " under " + text::listed(named, keys.size(), " and ");
  } else {
    const std::size_t others = keys.size() - named.size();
    clause += " under " + text::listed(named, named.size()) + " and " + std::to_string(others) +
              (others == 1 ? " more key (" : " more keys (") + std::to_string(rest) + ")";
  }
  if (one_file) clause += " of the `paths` of " + text::escape_controls(keys.front().first.first);
  return clause + ", which are not read";
}

void PackageImports::warn(std::string_view lang) const {
  // Each kind warns only when it counted something, so a run without such imports logs nothing for
  // it.
  if (own_.all.size() != 0) {
    own_.all.warn(lang, "import of the analysed folder's own package becomes an external node",
                  "imports of the analysed folder's own package become external nodes", root_,
                  text::quoted(own_.all.key()) +
                      " is the name package.json gives the analysed folder, and the graph keeps every package "
                      "name external, its own too: these imports give no edge to its files, a relative import "
                      "does" +
                      mapped_clause(own_));
  }
  if (others_.all.size() != 0) {
    others_.all.warn(lang, "import becomes an external node though the tree holds its package",
                     "imports become external nodes though the tree holds their package", root_,
                     text::quoted(others_.all.key()) + " is the package of " +
                         shared::folder_list(workspace_.packages.find(others_.all.key())->second) +
                         ", and the graph keeps every package name external: analysed from its own folder, a "
                         "package gives its own relative imports, those of other packages stay external there "
                         "too, and a cycle through them is seen from no folder" +
                         mapped_clause(others_));
  }
  if (prefixed_.size() != 0) {
    // The prefixed kind gets no mapped clause: its text says that only the configured alias prefix
    // resolves.
    const std::string alias = text::quoted(imports::config().alias_prefix);
    prefixed_.warn(lang, "import becomes an external node though the tree maps its prefix",
                   "imports become external nodes though the tree maps their prefix", root_,
                   text::quoted(prefixed_.key()) + " is mapped by " +
                       shared::folder_list(workspace_.prefixes().find(prefixed_.key())->second) +
                       ", whose `paths` are not read: only " + alias + " resolves, from the source root");
  }
}

}  // namespace plugins::ecmascript
