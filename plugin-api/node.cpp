#include "plugin-api/node.hpp"
