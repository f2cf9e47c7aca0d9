/*
 * Counts bare imports that became external nodes although the `baseUrl` of the importing file's
 * tsconfig.json resolves them to a module of the tree, and reports them in one warning. count
 * keeps the current file's relative path and `baseUrl` across consecutive calls. target resolves
 * each specifier once per `baseUrl`. The held counts keep one example, which warn turns into
 * advice.
 */
#include "plugins/languages/ecmascript/base_url_imports.hpp"

#include "platform/text/escape.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::ecmascript {
namespace {

// A folder's path without the "/" lexical joining may leave at its end.
std::string_view without_end_slash(std::string_view folder) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
  // The loop stops at one character, so "/" stays "/" while "src//" becomes "src".
  return folder;
}

}  // namespace

BaseUrlImports::BaseUrlImports(const Resolution& where, const Workspace& workspace,
                               const shared::IgnoredFiles& ignored)
    : where_(where), workspace_(workspace), counted_(ignored) {}

void BaseUrlImports::count(std::string_view file, std::uint32_t line, std::string_view specifier) {
  if (workspace_.base_urls.empty()) return;
  // An empty last_file_ marks the first call, and last_file_ views the caller's text, which is why
  // `file` must outlive the counts.
  if (last_file_.empty() || file != last_file_) {
    last_file_ = file;
    last_relative_ = shared::relative_text(file, where_.root);
    // A file outside the root has no relative path and so no `baseUrl`: none of its imports is
    // counted.
    last_base_ = last_relative_ ? workspace_.base_url_of(*last_relative_) : nullptr;
  }
  if (last_base_ == nullptr) return;
  const std::optional<std::string>& module = target(*last_base_, *last_relative_, specifier);
  if (!module) return;
  // Only the import kept as the example records its `baseUrl`, so warn names the tsconfig.json of
  // that same import.
  if (counted_.count_as_example(file, line)) {
    counted_.describe("imports " + text::quoted(specifier), *module);
    example_base_ = last_base_;
  }
}

const std::optional<std::string>& BaseUrlImports::target(const BaseUrl& base, std::string_view file,
                                                         std::string_view specifier) {
  auto& asked = targets_[&base];
  auto found = asked.find(specifier);
  if (found != asked.end()) return found->second;
  std::optional<std::string> module;
  // Each tsconfig.json that applies a `baseUrl` has one of its own, so the
  // `paths` the file reads are those of every file of that `baseUrl`.
  if (!workspace_.name_of(file, specifier)) {
    // Resolved as a relative import of a file in the `baseUrl` folder is.
    const std::string from = std::string(without_end_slash(base.folder)) + "/_";
    Resolved resolved = resolve_specifier("./" + std::string(specifier), from, where_);
    if (resolved.target && resolved.kind != Resolved::Target::no_module) module = std::move(resolved.target);
  }
  // The returned reference stays valid as the maps grow, since unordered_map elements do not move.
  return asked.emplace(std::string(specifier), std::move(module)).first->second;
}

void BaseUrlImports::warn(std::string_view lang) const {
  if (counted_.size() == 0 || example_base_ == nullptr) return;
  const std::filesystem::path& root = where_.root;
  const std::string_view folder = without_end_slash(example_base_->folder);
  const std::string shown_folder = folder == root.native() ? std::string("the analysed folder")
                                                           : shared::shown_below(std::filesystem::path(folder), root);
  const std::string alias = text::quoted(imports::config().alias_prefix);
  // Only when the `baseUrl` folder is the source root does the alias prefix reach the same files,
  // so only then is it offered.
  const std::string advice =
      folder == where_.source_root.native()
          ? "write them under " + alias + ", which resolves from " + shown_folder + ", or relative to the importing file"
          : "write them relative to the importing file (" + alias + " resolves from the source root, " +
                (where_.source_root == root ? std::string("the analysed folder")
                                            : shared::shown_below(where_.source_root, root)) +
                ", not from " + shown_folder + ")";
  counted_.warn(lang, "import becomes an external node though the `baseUrl` of a tsconfig.json leads it to a file of the tree",
                "imports become external nodes though the `baseUrl` of a tsconfig.json leads them to files of the tree",
                root,
                text::escape_controls(example_base_->file) + " sets `baseUrl` " + text::quoted(example_base_->written) +
                    ", from which the compiler resolves it to " +
                    shared::shown_below(std::filesystem::path(counted_.key()), root) +
                    ", and the graph does not read `baseUrl`: " + advice);
}

}  // namespace plugins::ecmascript
