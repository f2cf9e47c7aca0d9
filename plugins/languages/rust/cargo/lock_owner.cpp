#include "plugins/languages/rust/cargo/lock_owner.hpp"

#include <sys/stat.h>

#include <optional>
#include <system_error>

#include "platform/file/lexical.hpp"
#include "platform/file/resolve.hpp"
#include "plugins/languages/rust/cargo/lock_file.hpp"
#include "plugins/walker/files.hpp"
#include "plugins/walker/repository.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

// The top of the git work tree that holds `tree`, or none.
std::optional<fs::path> checkout_top(const fs::path& tree) {
  if (walker::entry_exists(tree / ".git")) return tree;
  if (std::optional<walker::WorkTree> work = walker::enclosing_work_tree(tree)) return work->top;
  return std::nullopt;
}

}  // namespace

LockPlaces lock_places(const fs::path& manifest, const fs::path& tree) {
  LockPlaces places;
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  const std::optional<fs::path> top = checkout_top(tree);
  const std::vector<LockFilePlace> sites = lock_file_sites(manifest);
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const LockFilePlace& site = sites[i];
    const fs::path folder = fileio::lexically_absolute(site.path.parent_path(), current);
    // A folder whose links loop leads nowhere cargo could write.
    const std::optional<fs::path> leads = fileio::resolve_links(folder, "/");
    const bool kept = leads && (fileio::is_within(*leads, tree) ||
                                (!site.named && (!top || fileio::is_within(*leads, *top))));
    struct stat st {};
    if (kept && ::lstat(site.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
      places.read_only.push_back({site.path, ReadOnlyLock::Why::hard_links, st.st_nlink});
    } else if (kept) {
      places.kept.push_back(site.path);
    } else if (i == 0 || site.named || may_be_workspace_root(folder / "Cargo.toml")) {
      // The manifest's own folder is where cargo writes when it finds no
      // root above; a folder above is its root only when its manifest may
      // make it one.
      places.read_only.push_back(
          {site.path, site.named || i == 0 ? ReadOnlyLock::Why::outside_tree : ReadOnlyLock::Why::above_checkout});
    }
  }
  return places;
}

}  // namespace plugins::rust::cargo
