// What cargo said on standard error when it failed, read for what it tells.
#pragma once

#include <string>
#include <string_view>

namespace plugins::rust::cargo {

// Whether what cargo said offline tells that its cache lacks what the
// workspace needs: a line of cargo's own that it searched a registry's index
// ("location searched: crates.io index"), that it would have made a request
// ("attempting to make an HTTP request, but --offline was specified"), or
// that it cannot check out a git repository offline ("… you are in the
// offline mode (--offline)"). cargo's reminder that it runs offline, which
// it adds to any failure to resolve, is not enough.
bool tells_of_a_cold_cache(std::string_view err);

// What cargo said on standard error, as the cause of an error: without the
// lines of source it quotes under a message (each numbered line of the file
// it failed to read, the gutter lines around it and the marks under it), so
// that no text of a file cargo read, which may lie outside the tree, reaches
// the output this way; the line that names the file, line and column stays.
// Line breaks and blanks at the end are dropped.
std::string cargo_said(std::string_view err);

}  // namespace plugins::rust::cargo
