#pragma once

// What the console reads from the program directory, on its own connection threads: never on
// the engine's, which only answers from what it holds in memory.

#include "core/belldayfiles.h"
#include "web/consoleengine.h"

#include <filesystem>
#include <string>

namespace ringvale {

// {current, timetables: [{index, name, rules}]}.
nlohmann::json timetablesJson(const std::filesystem::path& programDir, int current);
// {index, name, rules: [...]}, 404 for a number beyond the timetables, 500 when unreadable.
ConsoleAnswer timetableAnswer(const std::filesystem::path& programDir, int index);
// {timetables, noBells, makeupDays, feeds, problem}.
nlohmann::json calendarJson(const std::filesystem::path& programDir);

// A feed as the console names it (its address is a secret): the first hex digits of a digest.
inline constexpr std::size_t kFeedIdLength = 16;
std::string feedId(const std::string& url);

// A log entry as the API shows it.
nlohmann::json logEntryJson(const BellEntry& entry);

} // namespace ringvale
