#include "core/calendarmerge.h"

#include "core/codepage.h"
#include "core/filestore.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <limits>
#include <map>
#include <set>

namespace ringvale {

RINGVALE_GBK_TEXT(noBellsSectionName, "不打铃")
RINGVALE_GBK_TEXT(makeupSectionName, "补课")

namespace {

constexpr int kLeapYear = 2000;
constexpr int kLongestSplitRange = 3660; // days; a longer incoming range is taken or left whole

LogDay dayOfNumber(int number) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{number}}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

int monthDayIndex(const LogDay& day) {
    return day.month * 32 + day.day;
}

// The days the operator's entries cover: dated ranges as merged intervals of day numbers,
// yearly ones as a set of month-days.
class OperatorDays {
public:
    explicit OperatorDays(const SchoolCalendar& calendar) {
        for (const auto* list : {&calendar.noBells, &calendar.makeupDays}) {
            for (const CalendarEntry& entry : *list) {
                if (entry.range.yearly) {
                    const int first = logDayNumber({kLeapYear, 1, 1});
                    for (int n = 0; n < 366; ++n) {
                        const LogDay day = dayOfNumber(first + n);
                        if (entry.range.covers(day))
                            m_yearly.set(static_cast<std::size_t>(monthDayIndex(day)));
                    }
                } else {
                    m_dated.emplace_back(logDayNumber(entry.range.from), logDayNumber(entry.range.to));
                }
            }
        }
        std::sort(m_dated.begin(), m_dated.end());
        std::vector<std::pair<int, int>> merged;
        for (const auto& range : m_dated) {
            if (!merged.empty() && range.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, range.second);
            else
                merged.push_back(range);
        }
        m_dated = std::move(merged);
    }

    bool coversDay(int number) const {
        if (m_yearly.test(static_cast<std::size_t>(monthDayIndex(dayOfNumber(number)))))
            return true;
        const auto after = std::upper_bound(m_dated.begin(), m_dated.end(),
                                            std::pair{number, std::numeric_limits<int>::max()});
        return after != m_dated.begin() && std::prev(after)->second >= number;
    }

    bool overlapsDated(int first, int last) const {
        const auto after = std::upper_bound(m_dated.begin(), m_dated.end(),
                                            std::pair{last, std::numeric_limits<int>::max()});
        return after != m_dated.begin() && std::prev(after)->second >= first;
    }

    bool coversMonthDay(const LogDay& day) const {
        return m_yearly.test(static_cast<std::size_t>(monthDayIndex(day)));
    }

private:
    std::vector<std::pair<int, int>> m_dated;
    std::bitset<13 * 32> m_yearly;
};

std::string oneLine(std::string value) {
    std::replace(value.begin(), value.end(), '\r', ' ');
    std::replace(value.begin(), value.end(), '\n', ' ');
    return value;
}

// The text with `lines` ("key=value\r\n") appended at the end of `section`, made when missing.
std::string withLinesInSection(std::string_view text, const std::string& section, const std::string& lines) {
    if (lines.empty())
        return std::string(text);
    const std::string header = "[" + section + "]";
    std::size_t insertAt = std::string_view::npos;
    bool inSection = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view bare = text.substr(at, next - at);
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r' || bare.back() == ' '))
            bare.remove_suffix(1);
        while (!bare.empty() && bare.front() == ' ')
            bare.remove_prefix(1);
        if (!bare.empty() && bare.front() == '[' && bare.back() == ']') {
            if (inSection)
                break;
            inSection = bare == header;
        } else if (inSection && !bare.empty()) {
            insertAt = next;
        }
        if (inSection && insertAt == std::string_view::npos)
            insertAt = next;
        at = next;
    }
    std::string out(text);
    if (insertAt == std::string_view::npos) {
        if (!out.empty() && out.back() != '\n')
            out += "\r\n";
        return out + header + "\r\n" + lines;
    }
    if (insertAt > 0 && out[insertAt - 1] != '\n') {
        out.insert(insertAt, "\r\n");
        insertAt += 2;
    }
    out.insert(insertAt, lines);
    return out;
}

} // namespace

CalendarMerge mergeHolidays(std::string_view text, const std::vector<CalendarEntry>& noBells,
                            const std::vector<CalendarEntry>& makeupDays) {
    CalendarMerge out;
    const SchoolCalendar current = parseSchoolCalendar(text);
    const OperatorDays operatorDays(current);
    std::map<std::pair<std::string, std::string>, std::string> present; // (section, key) -> value
    for (const CalendarEntry& entry : current.noBells)
        present[{noBellsSectionName(), calendarKeyText(entry.range)}] = entry.value;
    for (const CalendarEntry& entry : current.makeupDays)
        present[{makeupSectionName(), calendarKeyText(entry.range)}] = entry.value;

    std::map<std::string, std::string> lines; // section -> lines to append
    const auto add = [&](const std::string& section, const CalendarRange& range, const std::string& value) {
        const std::string key = calendarKeyText(range);
        if (!present.emplace(std::pair{section, key}, value).second) {
            ++out.alreadyThere; // the same entry twice in the incoming calendar
            return;
        }
        out.added.push_back({section, key, value});
        lines[section] += key + "=" + value + "\r\n";
    };
    const auto setAside = [&](const CalendarEntry& entry, const std::string& what) {
        out.leftAside.push_back(calendarKeyText(entry.range) + " " + utf8FromGbk(entry.value) + ": " + what +
                                " left to the operator's own entry");
    };
    for (const auto& [section, entries] :
         {std::pair{noBellsSectionName(), &noBells}, std::pair{makeupSectionName(), &makeupDays}}) {
        for (const CalendarEntry& incoming : *entries) {
            const std::string value = oneLine(incoming.value);
            const auto same = present.find({section, calendarKeyText(incoming.range)});
            if (same != present.end() && same->second == value) {
                ++out.alreadyThere;
                continue;
            }
            if (incoming.range.yearly) {
                bool covered = false;
                const int first = logDayNumber({kLeapYear, 1, 1});
                for (int n = 0; n < 366 && !covered; ++n) {
                    const LogDay day = dayOfNumber(first + n);
                    covered = incoming.range.covers(day) && operatorDays.coversMonthDay(day);
                }
                if (covered)
                    setAside(incoming, "the whole entry");
                else
                    add(section, incoming.range, value);
                continue;
            }
            const int first = logDayNumber(incoming.range.from), last = logDayNumber(incoming.range.to);
            if (last - first > kLongestSplitRange) {
                if (operatorDays.overlapsDated(first, last))
                    setAside(incoming, "the whole range");
                else
                    add(section, incoming.range, value);
                continue;
            }
            // Cut the range around the operator's days.
            int runStart = -1, covered = 0, firstCovered = 0;
            for (int day = first; day <= last + 1; ++day) {
                const bool free = day <= last && !operatorDays.coversDay(day);
                if (day <= last && !free && covered++ == 0)
                    firstCovered = day;
                if (free && runStart < 0)
                    runStart = day;
                if (!free && runStart >= 0) {
                    add(section, {dayOfNumber(runStart), dayOfNumber(day - 1), false}, value);
                    runStart = -1;
                }
            }
            if (covered > 0)
                setAside(incoming, std::to_string(covered) + (covered == 1 ? " day (" : " days (from ") +
                                       logDayText(dayOfNumber(firstCovered)) + ")");
        }
    }
    out.text = std::string(text);
    for (const std::string& section : {noBellsSectionName(), makeupSectionName()})
        out.text = withLinesInSection(out.text, section, lines[section]);
    if (out.text.size() > kLargestReadableFile) {
        out.error = "the calendar would grow beyond " + std::to_string(kLargestReadableFile / (1024 * 1024)) +
                    " MiB, more than the program reads; nothing was written";
        out.text = std::string(text);
        out.added.clear();
    }
    return out;
}

} // namespace ringvale
