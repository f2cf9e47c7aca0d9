// Helpers of the dialect builders: reading a language's [units] and [fields]
// strings and decoding its role tables. The tables are compiled into the
// program, so a missing key or an undecodable table is a fault of the build:
// each helper stops the program with the builder's own message.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/config/roles.hpp"

namespace plugins::engine {

// The string entries of the sub-table `name` of `table` (other entries are
// passed over); empty when it is absent or not a table.
std::map<std::string, std::string> string_entries(const toml::table& table, std::string_view name);

// The value of `key` in `entries`; stops the program with `stop_message`
// when it is absent.
std::string require(const std::map<std::string, std::string>& entries, std::string_view key,
                    std::string_view stop_message);

// The language's role tables decoded from its merged table; stops the
// program with `stop_message` followed by the decoder's error.
config::RoleCfg decode_role_cfg(const toml::table& table, std::string_view stop_message);

// A set of the resolved ids among `ids` (for a dialect's own groupings of
// single kinds).
config::KindSet kinds_of(std::initializer_list<config::KindId> ids);

}  // namespace plugins::engine
