#pragma once

#include "core/schoolcalendar.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ringvale {

// The all-day events of an iCalendar text (one calendar or several in one file) as no-bell
// entries named by their summaries (GBK). What calendar programs put in besides (unknown,
// non-standard and X- properties and components, time zones) is ignored.
//
// Recurring events are read as calendar programs read them: a yearly holiday with no end becomes
// a yearly entry (MM-DD) that never runs out; any other rule is expanded over the years from
// `firstYear` to kRecurrenceYears after it, its EXDATEs and RDATEs applied, and an occurrence that
// a RECURRENCE-ID override cancels or moves is cancelled or moved. The work is bounded: an
// all-day event that recurs more often than daily is left out, one event gives at most
// kMostOccurrences occurrences, the whole text at most kMostImportedEntries entries, and the
// expansion at most kExpansionSteps steps of the rules together, and reading the whole text at
// most kReadingTime; what goes beyond is left out and counted. What was left out is counted by kind.
struct HolidayImport {
    std::vector<CalendarEntry> entries;
    int timedIgnored = 0;     // events with a time of day, which are not holidays
    int cancelledIgnored = 0; // STATUS:CANCELLED
    int tooFrequent = 0;      // all-day events recurring more often than daily
    int beyondLimit = 0;      // events (or their occurrences) beyond the bounds above
    // Makeup school days (班, 补班, 上班, ALTERNATE-WORKDAY): [补课] entries, never no-bell days.
    std::vector<CalendarEntry> makeupDays;
    std::vector<std::string> unreadable; // why each event that could not be read was left out (UTF-8)
    std::string error;                   // why the text was refused (UTF-8); empty when it was read
    SchoolCalendar before, after;        // importHolidays: the calendar before and after the import

    // What the import or the feed wrote into the calendar, by kind, and what it left to the
    // operator's own entries (filled by importHolidays and applyFeed).
    int addedNoBells = 0;
    int addedMakeup = 0;
    int changed = 0;                    // a feed's entries whose text changed since its last fetch
    int unchanged = 0;                  // a feed's entries as they were at its last fetch
    int alreadyThere = 0;               // entries the calendar already held as they are
    std::vector<std::string> leftAside; // UTF-8: each entry (or its days) left to the operator's

    // "2 events with a time of day, 1 cancelled event, …" (UTF-8); empty when nothing was left out.
    std::string leftOut() const;
    int leftOutCount() const;
    // "added A, changed C, left alone L, left out O" (UTF-8).
    std::string summary() const;
};

// The years a recurring holiday other than a plain yearly one is expanded over, from this year on.
inline constexpr int kRecurrenceYears = 3;
inline constexpr int kMostOccurrences = 1500; // of one event: three years of days
inline constexpr std::size_t kMostImportedEntries = 100000;
inline constexpr long kExpansionSteps = 2000000; // of every rule of a text together
// Reading and expanding one text stops after this long: what is left is left out and counted.
inline constexpr std::chrono::seconds kReadingTime{5};
// The largest iCalendar file or feed read: room for tens of thousands of events.
inline constexpr std::size_t kLargestCalendarText = 16 * 1024 * 1024;

HolidayImport readHolidays(std::string_view icsText, int firstYear);
// From the current year.
HolidayImport readHolidays(std::string_view icsText);

// Reads the file and adds its holidays to the calendar file in `programDir`. An entry of the
// operator's own (in [不打铃] or [补课], for the same date or a range covering it) is never
// replaced or overridden: the import leaves those days aside and says so in `leftAside`. On a
// malformed file the calendar is left unchanged and the result carries the error; an import that
// adds nothing writes no file.
// With `dryRun`, nothing is written: `before` and `after` hold the calendar as it is and as the
// import would leave it, so what rings differently can be shown first.
HolidayImport importHolidays(const std::filesystem::path& programDir, const std::filesystem::path& icsFile,
                             bool dryRun = false);

} // namespace ringvale
