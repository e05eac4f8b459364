#pragma once

// The events of an iCalendar text, read one at a time: each VEVENT is parsed on its own
// (libical), so a file of any number of events and calendars (several VCALENDARs in one file, as
// calendar programs export them) is read in memory proportional to one event.

#include "core/belldayfiles.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ringvale {

// One VEVENT as the holiday import needs it (texts UTF-8).
struct IcalEvent {
    std::string uid;
    std::string summary;
    bool allDay = false;
    bool cancelled = false;
    bool alternateWorkday = false; // X-APPLE-SPECIAL-DAY:ALTERNATE-WORKDAY
    LogDay start;
    int lengthDays = 1;                 // DTEND (exclusive) minus DTSTART, for an all-day event
    std::optional<LogDay> recurrenceId; // an override of one occurrence of the event `uid`
    std::string rrule;                  // the RRULE's value, empty when none
    std::vector<LogDay> exdates;
    std::vector<LogDay> rdates;
    std::string unreadable; // why it could not be read; the rest is then empty
};

struct IcalEvents {
    std::vector<IcalEvent> events;
    bool calendarSeen = false; // a BEGIN:VCALENDAR line was there
    bool truncated = false;    // more than kMostIcalEvents, or out of time: the rest were not read
};

inline constexpr std::size_t kMostIcalEvents = 100000;

// Stops at `deadline` (the rest is left unread, `truncated`).
IcalEvents
readIcalEvents(std::string_view icsText,
               std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

} // namespace ringvale
