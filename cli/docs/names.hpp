// Stand-in until the document library lands.
#pragma once
#include <optional>
#include <string>
#include <string_view>
namespace cli::docs {
std::optional<std::string> canonical_base_doc_id(std::string_view name);
}
