#include "web/rulefieldsjson.h"

#include "core/codepage.h"
#include "core/rulesound.h"
#include "core/timetable.h"
#include "core/timetext.h"
#include "media/soundoutputs.h"

namespace ringvale {

std::optional<RuleFields> ruleFieldsOf(const nlohmann::json& body, std::string& why) {
    using nlohmann::json;
    if (!body.is_object()) {
        why = "the body must be a JSON object";
        return std::nullopt;
    }
    RuleFields fields;
    if (!body.contains("file") || !body["file"].is_string()) {
        why = "file: a music file path is required";
        return std::nullopt;
    }
    fields.musicPath = gbkFromUtf8(body["file"].get<std::string>());
    if (body.contains("count")) {
        if (!body["count"].is_number_integer() || body["count"].get<long long>() < 1 ||
            body["count"].get<long long>() > 100) {
            why = "count: a number from 1 to 100";
            return std::nullopt;
        }
        fields.countText = std::to_string(body["count"].get<long long>());
    }
    if (body.contains("days")) {
        const json& days = body["days"];
        if (!days.is_array() || days.size() != kDayCount) {
            why = "days: 7 booleans, Sunday first";
            return std::nullopt;
        }
        for (std::size_t d = 0; d < kDayCount; ++d) {
            if (!days[d].is_boolean()) {
                why = "days: 7 booleans, Sunday first";
                return std::nullopt;
            }
            fields.days[d] = days[d].get<bool>();
        }
    }
    if (!body.contains("times") || !body["times"].is_array() || body["times"].size() > kSlotCount) {
        why = "times: up to 21 times of day";
        return std::nullopt;
    }
    for (std::size_t k = 0; k < body["times"].size(); ++k) {
        const json& time = body["times"][k];
        if (!time.is_string()) {
            why = "times: each a text such as \"08:00\"";
            return std::nullopt;
        }
        const std::string typed = time.get<std::string>();
        fields.times[k] = typed.empty() ? std::string() : normalizeTimeText(gbkFromUtf8(typed));
        if (!typed.empty() && fields.times[k].empty()) {
            why = "times: \"" + typed + "\" is not a time of day";
            return std::nullopt;
        }
    }
    if (body.contains("rainGated")) {
        if (!body["rainGated"].is_boolean()) {
            why = "rainGated: a boolean";
            return std::nullopt;
        }
        fields.rainGated = body["rainGated"].get<bool>();
    }
    if (body.contains("outputs")) {
        if (!body["outputs"].is_array()) {
            why = "outputs: a list of output names";
            return std::nullopt;
        }
        for (const json& output : body["outputs"]) {
            if (!output.is_string() || !isOutputName(output.get<std::string>())) {
                why = "outputs: each an output's name, without | or a TAB";
                return std::nullopt;
            }
            fields.sound.outputs.push_back(output.get<std::string>());
        }
    }
    if (body.contains("gainDb")) {
        if (!body["gainDb"].is_number() || !isRuleGain(body["gainDb"].get<double>())) {
            why = "gainDb: a number of dB from -20 to 20";
            return std::nullopt;
        }
        fields.sound.gainDb = body["gainDb"].get<double>();
    }
    return fields;
}

} // namespace ringvale
