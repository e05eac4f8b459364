#pragma once

// What the console reads from the program directory, on its own connection threads: never on
// the engine's, which only answers from what it holds in memory.

#include "core/belldayfiles.h"
#include "web/consoleengine.h"

#include <filesystem>
#include <mutex>
#include <string>

namespace ringvale {

// {current, timetables: [{index, name, rules}]}.
nlohmann::json timetablesJson(const std::filesystem::path& programDir, int current);
// {index, name, rules: [...]}, 404 for a number beyond the timetables, 500 when unreadable.
ConsoleAnswer timetableAnswer(const std::filesystem::path& programDir, int index);
// {timetables, noBells, makeupDays, feeds, problem}.
nlohmann::json calendarJson(const std::filesystem::path& programDir);

// One entry of the calendar set (or removed, with an empty value) under `writes`; `said` gets
// the log's words for it. The answer is the calendar after the edit.
ConsoleAnswer editCalendarFile(const std::filesystem::path& programDir, std::mutex& writes,
                               const std::string& section, const std::string& key, const std::string& value,
                               std::string& said);

// A log entry as the API shows it.
nlohmann::json logEntryJson(const BellEntry& entry);

} // namespace ringvale
