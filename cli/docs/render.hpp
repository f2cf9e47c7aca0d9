// The document of one principle or metric of a language, as printed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/config/model.hpp"
#include "platform/error/error.hpp"
#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/principle.hpp"

namespace cli::docs {

// The prepared document for a principle id or a metric key (matched
// loosely; "cycle" stands for ADP). The document is chosen by:
//  1. the first principle whose id matches and whose `doc_url` names a
//     library path;
//  2. for a metric key, the base document of that metric, in the folder of
//     the first principle that links outside "base" when that folder has it;
//  3. the first base document whose ID matches.
// An override file of the project's templates replaces a language document
// whole, or the base document a language document is composed over.
// Fails with "no principle or metric doc for …" when nothing matches, and
// with the errors of reading an override or of composition.
error::Result<std::string> render_principle_doc(std::span<const api::Principle> principles,
                                                const api::AttributeSpecs& metrics,
                                                const config::TemplatesConfig& templates, std::string_view name);

}  // namespace cli::docs
