#pragma once

// Holidays from a file or a feed merged into the calendar's text, where the operator's own
// entries win: a day that an entry of the operator's in [不打铃] or [补课] covers (its date, a
// range or a yearly date) is left to it, and an incoming range is cut around such days.

#include "core/schoolcalendar.h"

#include <string>
#include <string_view>
#include <vector>

namespace ringvale {

struct MergedEntry {
    std::string section; // GBK: 不打铃 or 补课
    std::string key;
    std::string value; // GBK, on one line
};

struct CalendarMerge {
    std::string text;                   // GBK: the calendar after the merge
    std::vector<MergedEntry> added;     // what was written, in order
    int alreadyThere = 0;               // entries the calendar already held as they are
    std::vector<std::string> leftAside; // UTF-8: incoming entries, or days of them, left to the operator's
    std::string error;                  // UTF-8: why nothing can be written
};

// `text` is the calendar as it stands (for a feed, without what the feed brought last time):
// every [不打铃] and [补课] entry in it is the operator's. The new entries are appended to their
// sections in one pass, whatever their number.
CalendarMerge mergeHolidays(std::string_view text, const std::vector<CalendarEntry>& noBells,
                            const std::vector<CalendarEntry>& makeupDays);

const std::string& noBellsSectionName(); // GBK 不打铃
const std::string& makeupSectionName();  // GBK 补课

} // namespace ringvale
