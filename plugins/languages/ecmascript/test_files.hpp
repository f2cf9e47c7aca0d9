// The two rules that drop files from the JavaScript and TypeScript file
// graphs after the walk. Both read the path below the source root only; a
// path that does not lie under it is neither skipped nor a test file. All
// comparisons are exact and case-sensitive.
#pragma once

#include <filesystem>
#include <string_view>

namespace plugins::ecmascript {

// A generated, configuration, minified or bundle file: some component of the
// path, directories included, ends with a `skip_suffixes` entry
// ("app.config.ts", "tools.config.js/x.js").
bool has_skip_suffix(std::string_view path, const std::filesystem::path& source_root);

// A test file: a component equals a `test_dirs` entry ("__tests__"), the file
// name contains a `test_infixes` entry (".test."), or its stem (the name up
// to its first ".") ends with a `test_stem_suffixes` entry ("_spec").
bool ecmascript_is_test_path(std::string_view path, const std::filesystem::path& source_root);

}  // namespace plugins::ecmascript
