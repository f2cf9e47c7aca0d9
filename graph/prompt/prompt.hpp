// The fix-prompt template: the framing prose of an AI fix prompt, read from
// the Markdown text `metrics/prompt.md` compiled into the program, or from a
// project's own file of the same form.
//
// Each "## <field>" line starts a section that fills the field of that name
// (intro, doc_note, task, focus, cycle_note); other sections and the lines
// before the first heading are ignored. The placeholders {id} and {lang}
// stay in the texts; the renderers fill them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plugin-api/principle.hpp"

namespace graph::prompt {

// The embedded template, parsed anew on every call.
api::PromptTemplate prompt_template();
// A project's template text; a section it lacks stays empty.
api::PromptTemplate prompt_template_from_str(std::string_view text);

// The parser shared by both.
api::PromptTemplate parse_prompt_sections(std::string_view text);
// Stores one section: `task` as its non-blank lines without trailing
// whitespace; intro, doc_note, focus and cycle_note as their non-blank lines
// joined by single blanks; any other name does nothing.
void apply_prompt_section(std::string_view name, const std::vector<std::string_view>& lines,
                          api::PromptTemplate& out);

}  // namespace graph::prompt
