// The layered merge of configuration trees: every layering of the program
// (embedded defaults under project files, a plugin's built-in table under the
// project's [plugins.base] and [plugins.<lang>] tables, the language layers)
// folds its layers with `deep_merge`, lowest first.
//
// The upper layer wins key by key and tables merge recursively, with two
// refinements for arrays: under the key "principles" (at any depth) entries
// merge by their "id", and an op-table over an array of names edits it
// (see list_patch.hpp). The merge never fails; what a layer got wrong shows
// only when the merged tree is decoded.
#pragma once

#include "platform/toml/toml.hpp"

namespace api {

// `overlay` merged over `base`.
toml::table deep_merge(toml::table base, toml::table overlay);

// `[[principles]]` entries: an overlay table whose "id" is a string takes the
// place, whole, of the first entry with an equal id (entries appended earlier
// in this merge included); every other overlay element is appended.
toml::array merge_by_id(toml::array base, toml::array overlay);

// The op-table applied to an array whose elements are all strings; an array
// holding anything else is returned unchanged.
toml::array merge_list_override(toml::array base, const toml::table& ops);

}  // namespace api
