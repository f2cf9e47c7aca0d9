/*
 * Turns each way a manifest can lead cargo outside the analysed tree into a sentence, kept by path
 * in a map. `reason` then picks the one to tell, in a fixed order of precedence: a `Cargo.toml`
 * above the tree first, then a noted reason, then a folder that could not be listed, then the
 * bound on the walk.
 */
#include "plugins/languages/rust/cargo/outside.hpp"

#include "platform/text/escape.hpp"

namespace plugins::rust::cargo {

void Outside::named(const std::filesystem::path& manifest, const NamedPath& named,
                    const std::optional<std::filesystem::path>& below, const fileio::Led& led) {
  // Passed over only when the path lies in the tree both by its text and with its links followed;
  // if either is outside, it is noted.
  if (below && fileio::is_within(led.at, tree_)) return;
  // The path is shown as the manifest wrote it, or as resolved when no written form was kept.
  const std::string& written = named.written.empty() ? named.path : named.written;
  note(manifest, "the manifest " + text::shown_path(manifest) + " names " + text::shown_path(written) +
                     ", which leads outside the analysed tree, to a manifest whose values cargo may quote");
}

void Outside::unplaced(const std::filesystem::path& manifest, const NamedPath& named) {
  // The base is quoted only when present and not empty; otherwise the sentence names no base.
  const std::string base = named.base && !named.base->empty() ? " `" + text::escape_controls(*named.base) + "`" : "";
  note(manifest, "the manifest " + text::shown_path(manifest) + " names " + text::shown_path(named.path) +
                     " from the path base" + base + ", which cargo places, not this look before it runs, so it may "
                     "lead outside the analysed tree, to a manifest whose values cargo may quote");
}

void Outside::pattern_link(const std::filesystem::path& manifest, const NamedPath& named,
                           const std::filesystem::path& link) {
  note(manifest, "the manifest " + text::shown_path(manifest) + " names the members " +
                     text::shown_path(named.written) + ", which may match " + text::shown_path(link) +
                     ", a link that leads outside the analysed tree, to a manifest whose values cargo may quote");
}

std::optional<std::string> Outside::reason(
    const std::vector<std::pair<std::filesystem::path, std::string>>& unlisted, bool bounded) const {
  if (above_) {
    return "a folder above the analysed tree holds " + text::shown_path(*above_) +
           ", which cargo reads looking for the workspace's root, and whose values it may quote";
  }
  // `reasons_` is ordered by path, so this is the reason of the smallest path, whatever order they
  // were noted in. `emplace` keeps the first reason noted for a path.
  if (!reasons_.empty()) return reasons_.begin()->second;
  if (!unlisted.empty()) {
    return "the folder " + text::shown_path(unlisted.front().first) +
           " cannot be listed, so the manifests in it are not known";
  }
  if (bounded) return "the tree holds more entries than are looked at, so its manifests are not all known";
  return std::nullopt;
}

}  // namespace plugins::rust::cargo
