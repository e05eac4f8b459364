#include "web/consolereads.h"

#include "core/calendarfile.h"
#include "core/codepage.h"
#include "core/filestore.h"
#include "core/holidayfeeds.h"
#include "core/raingate.h"
#include "core/rulesound.h"
#include "core/timetable.h"
#include "core/timetableloader.h"
#include "web/consolesessions.h"

#include <cstdio>

namespace ringvale {

namespace {

using nlohmann::json;

std::string timeText(const LocalTime& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

json ruleJson(const PlayRule& rule, std::size_t row) {
    json days = json::array();
    for (const std::int32_t day : rule.days)
        days.push_back(day == 1);
    json times = json::array();
    for (const std::string& time : rule.times)
        times.push_back(utf8FromGbk(time));
    return {{"row", row},
            {"file", utf8FromGbk(rule.musicPath)},
            {"count", rule.playCount},
            {"days", days},
            {"times", times},
            {"rainGated", rule.rainGated},
            {"outputs", rule.sound.outputs},
            {"gainDb", rule.sound.gainDb}};
}

} // namespace

json logEntryJson(const BellEntry& entry) {
    return {{"time", timeText(entry.at)}, {"event", std::string(bellEventName(entry.event))},
            {"due", entry.due},           {"timetable", entry.timetable},
            {"row", entry.row},           {"file", entry.file},
            {"detail", entry.detail}};
}

json timetablesJson(const std::filesystem::path& programDir, int current) {
    const std::string dir = fromFileName(programDir);
    json list = json::array();
    for (int index = 0; index < kTimetableCount; ++index) {
        const ParsedTimetable parsed =
            parseTimetable(readTimetableFile(timetablePath(dir, index)).file.bytes);
        list.push_back({{"index", index},
                        {"name", utf8FromGbk(timetableName(index))},
                        {"rules", parsed.shownElements.size()}});
    }
    return {{"current", current}, {"timetables", list}};
}

ConsoleAnswer timetableAnswer(const std::filesystem::path& programDir, int index) {
    if (index < 0 || index >= kTimetableCount)
        return ConsoleAnswer::error(404, "no-timetable", "a timetable is numbered 0 to 16");
    const std::string path = timetablePath(fromFileName(programDir), index);
    const TimetableFileRead read = readTimetableFile(path);
    if (read.file.status == FileRead::Status::Unreadable)
        return ConsoleAnswer::error(500, "timetable-unreadable", "the timetable file cannot be read");
    ParsedTimetable parsed = parseTimetable(read.file.bytes);
    markRainGated(parsed.rules, readRainGates(path));
    applyRuleSounds(parsed.rules, readRuleSounds(path));
    json rules = json::array();
    for (const std::size_t element : parsed.shownElements)
        rules.push_back(ruleJson(parsed.rules[element], element));
    return ConsoleAnswer::ok(
        {{"index", index}, {"name", utf8FromGbk(timetableName(index))}, {"rules", rules}});
}

json calendarJson(const std::filesystem::path& programDir) {
    const CalendarFile file = readCalendarFile(programDir);
    const auto entries = [](const std::vector<CalendarEntry>& list) {
        json out = json::array();
        for (const CalendarEntry& entry : list)
            out.push_back({{"key", calendarKeyText(entry.range)}, {"value", utf8FromGbk(entry.value)}});
        return out;
    };
    json feeds = json::array();
    for (const HolidayFeed& feed : readFeeds(programDir))
        feeds.push_back({{"id", feedId(feed.url)},
                         {"address", feedLabel(feed.url)},
                         {"fetched", feed.fetched},
                         {"problem", feed.problem},
                         {"entries", feed.brought.size()}});
    return {{"timetables", entries(file.calendar.timetables)},
            {"noBells", entries(file.calendar.noBells)},
            {"makeupDays", entries(file.calendar.makeupDays)},
            {"feeds", feeds},
            {"problem", file.problem}};
}

std::string feedId(const std::string& url) {
    return digestHex(url, "feed").substr(0, kFeedIdLength);
}

} // namespace ringvale
