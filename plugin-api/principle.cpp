#include "plugin-api/principle.hpp"
