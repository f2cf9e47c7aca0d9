#include "plugins/languages/rust/cargo/lock_owner.hpp"

#include <sys/stat.h>

#include <optional>
#include <system_error>

#include "platform/file/lexical.hpp"
#include "platform/file/resolve.hpp"
#include "platform/git/discovery.hpp"
#include "plugins/languages/rust/cargo/lock_file.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

}  // namespace

LockPlaces lock_places(const fs::path& manifest, const fs::path& tree) {
  LockPlaces places;
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  const std::optional<gitio::WorkTree> work_tree = gitio::work_tree_of(tree);
  const std::optional<fs::path> top = work_tree ? std::optional<fs::path>(work_tree->top) : std::nullopt;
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
