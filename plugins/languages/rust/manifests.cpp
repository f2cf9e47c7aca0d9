#include "plugins/languages/rust/manifests.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "platform/file/read.hpp"
#include "platform/file/tree.hpp"
#include "platform/glob/pattern.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/document.hpp"

namespace plugins::rust {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifest = "Cargo.toml";

// The tables a manifest lists dependencies in, each under its own name and
// under `[target.<cfg>]`.
constexpr std::string_view kDependencyTables[] = {"dependencies",       "dev-dependencies", "dev_dependencies",
                                                  "build-dependencies", "build_dependencies"};

bool has_wildcard(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

// Whether `path` is `prefix` or lies below it, component by component.
bool starts_with(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (q->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

class Crawl {
 public:
  explicit Crawl(const fs::path& tree) : tree_(tree) {}

  std::vector<fs::path> from(const fs::path& manifest) {
    std::error_code ec;
    const fs::path start = fs::absolute(manifest, ec).lexically_normal();
    if (ec) return {};
    add(start);
    bool first = true;
    while (!queue_.empty() && found_.size() < kMaxManifests) {
      const fs::path next = std::move(queue_.front());
      queue_.pop_front();
      found_.push_back(next);
      read(next, first);
      first = false;
    }
    return std::move(found_);
  }

 private:
  void add(const fs::path& manifest) {
    if (seen_.size() >= kMaxManifests) return;
    if (seen_.insert(manifest.native()).second) queue_.push_back(manifest);
  }

  // The manifest of the package in `folder`, a path a manifest named
  // relative to its own folder `dir`.
  void add_package(const fs::path& dir, std::string_view folder) {
    if (folder.find('\0') != std::string_view::npos) return;
    add((dir / fs::path(folder)).lexically_normal() / kManifest);
  }

  // Takes what cargo reads next from `manifest`, should it lie in the tree.
  void read(const fs::path& manifest, bool first) {
    if (tree_.place(manifest) != fileio::Place::regular_file) return;
    const error::Result<std::optional<std::string>> text =
        fileio::read_regular_file(manifest, fileio::kMaxSourceBytes);
    if (!text.ok() || !*text) return;
    const error::Result<toml::table> table = tomlio::parse(**text);
    if (!table.ok()) return;
    const fs::path dir = manifest.parent_path();

    const toml::node_view<const toml::node> doc{&*table};
    const toml::table* workspace = doc["workspace"].as_table();
    if (const auto named = doc["package"]["workspace"].value<std::string>()) {
      add_package(dir, *named);
    } else if (first && workspace == nullptr) {
      nearest_above(dir);
    }
    if (workspace != nullptr) members(dir, *workspace);

    dependencies(dir, *table);
    if (const toml::table* targets = doc["target"].as_table()) {
      for (const auto& [cfg, target] : *targets) {
        if (const toml::table* t = target.as_table()) dependencies(dir, *t);
      }
    }
    if (workspace != nullptr) path_entries(dir, (*workspace)["dependencies"].as_table());
    if (const toml::table* patches = doc["patch"].as_table()) {
      for (const auto& [source, patch] : *patches) path_entries(dir, patch.as_table());
    }
    path_entries(dir, doc["replace"].as_table());
  }

  // The nearest `Cargo.toml` in a folder above `dir`, should there be one:
  // cargo reads it first when it looks for the workspace of a manifest that
  // names none (whether it reads those further up depends on what that one
  // holds).
  void nearest_above(const fs::path& dir) {
    for (fs::path above = dir;;) {
      const fs::path up = above.parent_path();
      if (up == above) return;
      above = up;
      struct stat st {};
      const fs::path manifest = above / kManifest;
      if (::lstat(manifest.c_str(), &st) == 0) {
        add(manifest);
        return;
      }
    }
  }

  void dependencies(const fs::path& dir, const toml::table& table) {
    for (const std::string_view name : kDependencyTables) path_entries(dir, table[name].as_table());
  }

  // The packages of the entries of `table` that name a `path`.
  void path_entries(const fs::path& dir, const toml::table* table) {
    if (table == nullptr) return;
    for (const auto& [name, entry] : *table) {
      const toml::table* dependency = entry.as_table();
      if (dependency == nullptr) continue;
      if (const auto path = (*dependency)["path"].value<std::string>()) add_package(dir, *path);
    }
  }

  // The members of the workspace whose root is in `dir`: each folder a
  // member names or a pattern matches (less those below an excluded
  // folder), and each default member.
  void members(const fs::path& dir, const toml::table& workspace) {
    std::vector<fs::path> literal;
    std::vector<std::string_view> patterns;
    for (const char* key : {"members", "default-members"}) {
      const toml::array* list = workspace[key].as_array();
      if (list == nullptr) continue;
      for (const toml::node& entry : *list) {
        const std::optional<std::string_view> text = entry.value<std::string_view>();
        if (!text || text->find('\0') != std::string_view::npos) continue;
        if (has_wildcard(*text)) {
          patterns.push_back(*text);
        } else {
          literal.push_back((dir / fs::path(*text)).lexically_normal());
        }
      }
    }
    for (const fs::path& member : literal) add(member / kManifest);
    if (patterns.empty()) return;

    std::vector<fs::path> excluded;
    if (const toml::array* list = workspace["exclude"].as_array()) {
      for (const toml::node& entry : *list) {
        const std::optional<std::string_view> text = entry.value<std::string_view>();
        if (text && text->find('\0') == std::string_view::npos) {
          excluded.push_back((dir / fs::path(*text)).lexically_normal());
        }
      }
    }
    const auto is_excluded = [&](const fs::path& member) {
      for (const fs::path& e : excluded) {
        if (!starts_with(member, e)) continue;
        for (const fs::path& l : literal) {
          if (starts_with(member, l)) return false;
        }
        return true;
      }
      return false;
    };
    for (const std::string_view pattern : patterns) {
      for (const fs::path& member : expand(dir, pattern)) {
        if (!is_excluded(member)) add(member / kManifest);
      }
    }
  }

  // The folders of the tree that `pattern` (relative to `dir`) matches, one
  // component after another, in name order.
  std::vector<fs::path> expand(const fs::path& dir, std::string_view pattern) {
    std::vector<fs::path> at{dir};
    const fs::path parts(pattern);
    if (parts.is_absolute()) at = {fs::path("/")};
    for (const fs::path& part : parts.relative_path()) {
      const std::string& name = part.native();
      if (name.empty() || name == ".") continue;
      std::vector<fs::path> next;
      if (!has_wildcard(name)) {
        for (const fs::path& folder : at) next.push_back((folder / name).lexically_normal());
      } else {
        error::Result<globs::Pattern> compiled = globs::Pattern::compile(name, globs::Flavor::gitignore);
        if (!compiled.ok()) return {};
        for (const fs::path& folder : at) matching(folder, *compiled, next);
      }
      at = std::move(next);
    }
    std::vector<fs::path> folders;
    for (const fs::path& folder : at) {
      std::error_code ec;
      if (fs::is_directory(folder, ec)) folders.push_back(folder);
    }
    return folders;
  }

  // The entries of `folder` whose names match, should the folder lie in the
  // tree; sorted, so that the crawl's order does not depend on the file
  // system's.
  void matching(const fs::path& folder, const globs::Pattern& pattern, std::vector<fs::path>& out) {
    if (tree_.place(folder) != fileio::Place::other) return;
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (++listed_ > kMaxListedEntries) break;
      const std::string name = it->path().filename().native();
      if (pattern.matches(name)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }

  fileio::TreeRoot tree_;
  std::unordered_set<std::string> seen_;
  std::deque<fs::path> queue_;
  std::vector<fs::path> found_;
  std::size_t listed_ = 0;
};

}  // namespace

std::vector<fs::path> manifests_cargo_reads(const fs::path& manifest, const fs::path& tree) {
  return Crawl(tree).from(manifest);
}

std::optional<error::Error> manifest_refusal(const fs::path& manifest, const fs::path& tree) {
  for (const fs::path& read : manifests_cargo_reads(manifest, tree)) {
    std::error_code ec;
    if (fs::is_directory(read, ec)) continue;
    std::optional<error::Error> refused = fileio::kind_refusal(read);
    if (!refused) continue;
    return error::Error("cargo metadata is not run for " + text::shown_path(manifest) + ": the manifest " +
                        text::shown_path(read) + ", which cargo would read, is " + refused->message());
  }
  return std::nullopt;
}

}  // namespace plugins::rust
