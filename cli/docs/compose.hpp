// Composition of a language document over its base document, and the
// preparation of any document for printing.
//
// A language document may replace a line by a section of its base document:
//
//   <!-- doc:base "Section name" -->
//   <!-- doc:base "Section name" from "first words" to "last words" -->
//
// The section is the base document's "## Section name" line and every line
// up to the next "## " line; `from` and `to` cut it to the text from the
// first phrase through the second, both included ("\n" in a phrase stands
// for a line feed). A language document without a "# " title line before
// its first section or include line takes the base document's title (with
// " (in <Language>)" appended) and introduction.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace cli::docs {

// The composed text, ending in exactly one line feed, with runs of blank
// lines folded into one; or the first fault of an include line.
error::Result<std::string> compose_with_base(std::string_view language_doc, std::string_view base_doc,
                                             std::string_view display_name);

// The text ready to print for `lang`: the language-selection block
// ("<!-- ai:select-start -->" … "<!-- ai:select-end -->") cut out, and every
// "<!-- doc:tldr-index -->" replaced by an index line per base document
// ("### {title} Full doc: `vorlix docs {lang} {ID}`"), ordered by ID
// ignoring case.
std::string prepare_doc_text(std::string_view text, std::string_view lang);

}  // namespace cli::docs
