// The Common Expression Language: values, environments, compiled programs and
// host functions. Include this header to use the library.
#pragma once

#include "platform/cel/environment.hpp"
#include "platform/cel/host.hpp"
#include "platform/cel/program.hpp"
#include "platform/cel/value.hpp"
