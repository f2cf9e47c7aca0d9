#define TOML_IMPLEMENTATION
#include "platform/toml/toml.hpp"
