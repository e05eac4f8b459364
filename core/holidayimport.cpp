#include "core/holidayimport.h"

#include "core/calendarfile.h"
#include "core/calendarmerge.h"
#include "core/codepage.h"
#include "core/filestore.h"
#include "core/icalevents.h"

#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>

namespace ringvale {

namespace {

LogDay dayOfNumber(std::int64_t number) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{number}}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

// A date as libical makes one from its text (a date built from icaltime_null_date() moves the
// iterator's occurrences by a day).
icaltimetype dateOf(const LogDay& day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", day.year, day.month, day.day);
    return icaltime_from_string(text);
}

// A working day a holiday calendar marks (a makeup school day), which must never silence bells.
bool isWorkday(const IcalEvent& event, const std::string& summary) {
    if (event.alternateWorkday)
        return true;
    for (const char* marker : {"(班)", "（班）", "补班", "调休上班", "上班"})
        if (summary.find(marker) != std::string::npos)
            return true;
    return false;
}

std::string plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool onlyValue(const short* list, int size, int value) {
    return list[0] == value && (size < 2 || list[1] == ICAL_RECURRENCE_ARRAY_MAX);
}

bool empty(const short* list) {
    return list[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// FREQ=YEARLY with no end, every year, on the start's own month and day: an entry MM-DD.
bool plainYearly(const icalrecurrencetype& rule, const IcalEvent& event, bool overridden, int firstYear) {
    if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval > 1 || rule.count != 0 ||
        !icaltime_is_null_time(rule.until) || overridden || !event.exdates.empty() || !event.rdates.empty())
        return false;
    if (event.start.year > firstYear || (event.start.month == 2 && event.start.day == 29) ||
        event.lengthDays > 366)
        return false;
    return empty(rule.by_second) && empty(rule.by_minute) && empty(rule.by_hour) && empty(rule.by_day) &&
           empty(rule.by_year_day) && empty(rule.by_week_no) && empty(rule.by_set_pos) &&
           (empty(rule.by_month) || onlyValue(rule.by_month, ICAL_BY_MONTH_SIZE, event.start.month)) &&
           (empty(rule.by_month_day) || onlyValue(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE, event.start.day));
}

class Reader {
public:
    Reader(HolidayImport& result, int firstYear, std::chrono::steady_clock::time_point deadline)
        : m_result(result), m_firstYear(firstYear), m_deadline(deadline) {}

    void read(const IcalEvents& read) {
        // Overrides (RECURRENCE-ID) of the recurring events, by UID.
        std::set<std::string> recurring;
        for (const IcalEvent& event : read.events)
            if (event.unreadable.empty() && !event.recurrenceId && !event.uid.empty() &&
                (!event.rrule.empty() || !event.rdates.empty()))
                recurring.insert(event.uid);
        for (const IcalEvent& event : read.events)
            if (event.unreadable.empty() && event.recurrenceId && recurring.count(event.uid))
                m_overrides[event.uid].push_back(&event);
        for (const IcalEvent& event : read.events) {
            if (!event.unreadable.empty()) {
                m_result.unreadable.push_back(event.unreadable);
                continue;
            }
            if (event.recurrenceId && recurring.count(event.uid))
                continue; // taken with its event
            m_cut = false;
            take(event);
            if (m_cut)
                ++m_result.beyondLimit; // an event counts once, however many of its days were cut
        }
        if (read.truncated)
            ++m_result.beyondLimit;
    }

private:
    void take(const IcalEvent& event) {
        if (event.cancelled) {
            ++m_result.cancelledIgnored;
            return;
        }
        if (!event.allDay) {
            ++m_result.timedIgnored;
            return;
        }
        const std::string summary = event.summary.empty() ? "假日" : event.summary;
        const bool workday = isWorkday(event, summary);
        const std::string value = gbkFromUtf8(summary);
        if (event.rrule.empty() && event.rdates.empty()) {
            const std::int64_t first = logDayNumber(event.start);
            push(workday, {event.start, dayOfNumber(first + event.lengthDays - 1), false}, value);
            return;
        }
        const auto overrides = m_overrides.find(event.uid);
        const bool overridden = overrides != m_overrides.end();
        icalrecurrencetype rule;
        icalrecurrencetype_clear(&rule);
        if (!event.rrule.empty()) {
            rule = icalrecurrencetype_from_string(event.rrule.c_str());
            if (rule.freq == ICAL_NO_RECURRENCE) {
                m_result.unreadable.push_back("a repeat rule that cannot be read: " + event.rrule);
                return;
            }
            if (rule.freq < ICAL_DAILY_RECURRENCE) {
                ++m_result.tooFrequent; // an all-day holiday every hour, minute or second is no holiday
                return;
            }
            if (plainYearly(rule, event, overridden, m_firstYear)) {
                const LogDay last = dayOfNumber(logDayNumber(event.start) + event.lengthDays - 1);
                push(workday, {{0, event.start.month, event.start.day}, {0, last.month, last.day}, true},
                     value);
                return;
            }
        }
        std::vector<std::int64_t> starts;
        if (!expand(event, rule, starts))
            return;
        // The occurrences an override cancels or moves.
        std::set<std::int64_t> replaced;
        if (overridden)
            for (const IcalEvent* moved : overrides->second)
                replaced.insert(logDayNumber(*moved->recurrenceId));
        std::set<std::pair<std::int64_t, std::int64_t>> ranges;
        for (const std::int64_t start : starts)
            if (!replaced.count(start))
                ranges.emplace(start, start + event.lengthDays - 1);
        // Occurrences that touch become one range: a daily rule is one entry, not hundreds.
        std::vector<std::pair<std::int64_t, std::int64_t>> merged;
        for (const auto& range : ranges) {
            if (!merged.empty() && range.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, range.second);
            else
                merged.push_back(range);
        }
        for (const auto& [first, last] : merged)
            push(workday, {dayOfNumber(first), dayOfNumber(last), false}, value);
        if (overridden)
            for (const IcalEvent* moved : overrides->second)
                take(withoutRecurrence(*moved));
    }

    static IcalEvent withoutRecurrence(const IcalEvent& moved) {
        IcalEvent alone = moved;
        alone.recurrenceId.reset();
        alone.rrule.clear();
        alone.rdates.clear();
        return alone;
    }

    // The starting days of the event's occurrences within the horizon, bounded; false when it
    // was left out.
    bool expand(const IcalEvent& event, const icalrecurrencetype& rule, std::vector<std::int64_t>& starts) {
        const std::int64_t horizonStart = logDayNumber({m_firstYear, 1, 1});
        const std::int64_t horizonEnd = logDayNumber({m_firstYear + kRecurrenceYears, 1, 1});
        const std::set<std::int64_t> excluded = [&event] {
            std::set<std::int64_t> days;
            for (const LogDay& day : event.exdates)
                days.insert(logDayNumber(day));
            return days;
        }();
        const auto keep = [&](std::int64_t day) {
            if (day < horizonStart || day >= horizonEnd || excluded.count(day))
                return true;
            if (static_cast<int>(starts.size()) >= kMostOccurrences)
                return false;
            starts.push_back(day);
            return true;
        };
        const std::int64_t eventStart = logDayNumber(event.start);
        // Out of time, the rest of the calendar's rules are left out.
        bool bounded = std::chrono::steady_clock::now() <= m_deadline;
        if (bounded && !event.rrule.empty()) {
            icalrecur_iterator* iterator = icalrecur_iterator_new(rule, dateOf(event.start));
            if (!iterator) {
                m_result.unreadable.push_back("a repeat rule that cannot be followed: " + event.rrule);
                return false;
            }
            // Without a COUNT the rule can start at the horizon instead of its first year.
            if (rule.count == 0 && eventStart < horizonStart)
                icalrecur_iterator_set_start(iterator, dateOf(dayOfNumber(horizonStart)));
            for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next);
                 next = icalrecur_iterator_next(iterator)) {
                if (++m_steps > kExpansionSteps || std::chrono::steady_clock::now() > m_deadline) {
                    bounded = false;
                    break;
                }
                const std::int64_t day = logDayNumber({next.year, next.month, next.day});
                if (day >= horizonEnd)
                    break;
                if (!keep(day)) {
                    bounded = false;
                    break;
                }
            }
            icalrecur_iterator_free(iterator);
        } else if (bounded && !keep(eventStart)) {
            bounded = false;
        }
        for (const LogDay& day : event.rdates)
            if (bounded && !keep(logDayNumber(day)))
                bounded = false;
        if (!bounded) {
            m_cut = true;
            starts.clear();
            return false;
        }
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        return true;
    }

    void push(bool workday, const CalendarRange& range, const std::string& value) {
        if (m_result.entries.size() + m_result.makeupDays.size() >= kMostImportedEntries) {
            m_cut = true;
            return;
        }
        CalendarEntry entry;
        entry.range = range;
        entry.value = value;
        (workday ? m_result.makeupDays : m_result.entries).push_back(std::move(entry));
    }

    HolidayImport& m_result;
    int m_firstYear;
    std::chrono::steady_clock::time_point m_deadline;
    long m_steps = 0;
    bool m_cut = false; // the event being taken lost occurrences to a bound
    std::map<std::string, std::vector<const IcalEvent*>> m_overrides;
};

} // namespace

std::string HolidayImport::leftOut() const {
    std::vector<std::string> parts;
    if (timedIgnored > 0)
        parts.push_back(plural(timedIgnored, "event with a time of day", "events with a time of day"));
    if (cancelledIgnored > 0)
        parts.push_back(plural(cancelledIgnored, "cancelled event", "cancelled events"));
    if (tooFrequent > 0)
        parts.push_back(plural(tooFrequent, "all-day event recurring more often than daily",
                               "all-day events recurring more often than daily"));
    if (beyondLimit > 0)
        parts.push_back(
            plural(beyondLimit, "event beyond the import's bounds", "events beyond the import's bounds") +
            " (" + std::to_string(kMostOccurrences) + " occurrences an event, " +
            std::to_string(kMostImportedEntries) + " entries a calendar)");
    if (!unreadable.empty())
        parts.push_back(plural(static_cast<int>(unreadable.size()), "event that cannot be read",
                               "events that cannot be read") +
                        " (" + unreadable.front() + ")");
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

int HolidayImport::leftOutCount() const {
    return timedIgnored + cancelledIgnored + tooFrequent + beyondLimit + static_cast<int>(unreadable.size());
}

std::string HolidayImport::summary() const {
    return "added " + std::to_string(addedNoBells + addedMakeup - changed - unchanged) + ", changed " +
           std::to_string(changed) + ", left alone " +
           std::to_string(unchanged + alreadyThere + static_cast<int>(leftAside.size())) + ", left out " +
           std::to_string(leftOutCount());
}

HolidayImport readHolidays(std::string_view icsText) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return readHolidays(icsText, local.tm_year + 1900);
}

HolidayImport readHolidays(std::string_view icsText, int firstYear) {
    HolidayImport result;
    const auto deadline = std::chrono::steady_clock::now() + kReadingTime;
    const IcalEvents read = readIcalEvents(icsText, deadline);
    if (!read.calendarSeen) {
        result.error = "not an iCalendar file (no VCALENDAR)";
        return result;
    }
    Reader(result, firstYear, deadline).read(read);
    const std::size_t events = read.events.size();
    if (events == 0)
        result.error = "the calendar holds no event";
    else if (result.entries.empty() && result.makeupDays.empty() && result.unreadable.size() == events)
        result.error = "no event in the calendar can be read (" + result.unreadable.front() + ")";
    return result;
}

HolidayImport importHolidays(const std::filesystem::path& programDir, const std::filesystem::path& icsFile,
                             bool dryRun) {
    const FileRead file = readWholeFile(icsFile, kLargestCalendarText);
    if (!file.ok()) {
        HolidayImport result;
        result.error = "cannot read " + icsFile.string() + " (or it is larger than " +
                       std::to_string(kLargestCalendarText / (1024 * 1024)) + " MiB)";
        return result;
    }
    HolidayImport result = readHolidays(file.bytes);
    if (!result.error.empty())
        return result;
    const std::filesystem::path calendar = calendarFilePath(programDir);
    const CalendarFile current = readCalendarFile(programDir);
    if (current.status == FileRead::Status::Unreadable) {
        result.error = current.problem; // never written over with less
        return result;
    }
    const CalendarMerge merged = mergeHolidays(current.text, result.entries, result.makeupDays);
    if (!merged.error.empty()) {
        result.error = merged.error;
        return result;
    }
    for (const MergedEntry& added : merged.added)
        ++(added.section == makeupSectionName() ? result.addedMakeup : result.addedNoBells);
    result.alreadyThere = merged.alreadyThere;
    result.leftAside = merged.leftAside;
    result.before = current.calendar;
    result.after = parseSchoolCalendar(merged.text);
    if (!dryRun && !merged.added.empty() && !writeFileAtomic(calendar, merged.text))
        result.error = "cannot write " + calendar.string();
    return result;
}

} // namespace ringvale
