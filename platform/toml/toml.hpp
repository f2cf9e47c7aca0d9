// toml++ compiled once: include this header instead of <toml++/toml.h>; the
// implementation lives in toml.cpp, so no other file pays for it.
#pragma once

#ifndef TOML_HEADER_ONLY
#define TOML_HEADER_ONLY 0
#endif
#include <toml++/toml.h>
