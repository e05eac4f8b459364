#pragma once

// A rule as the console's API sends it (JSON) turned into the rule editor's fields.

#include "editing/rulerecord.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace ringvale {

// The rule fields of a JSON body as the editor's fields: times normalised as typed into it.
// Nullopt, and `why` (English, for the API's error), when a field is missing or wrong.
std::optional<RuleFields> ruleFieldsOf(const nlohmann::json& body, std::string& why);

} // namespace ringvale
