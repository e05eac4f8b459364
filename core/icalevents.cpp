#include "core/icalevents.h"

#include <libical/ical.h>

#include <cctype>
#include <memory>

namespace ringvale {

namespace {

using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

// A date that is on the calendar: 1013-05-00 or 2026-02-30 is no day.
bool isRealDate(const icaltimetype& time) {
    return !icaltime_is_null_time(time) && time.year >= 1 && time.month >= 1 && time.month <= 12 &&
           time.day >= 1 && time.day <= icaltime_days_in_month(time.month, time.year);
}

LogDay dayOf(const icaltimetype& time) {
    return {time.year, time.month, time.day};
}

bool lineIs(std::string_view line, std::string_view word) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    if (line.size() != word.size())
        return false;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != word[i])
            return false;
    return true;
}

std::string errorIn(icalcomponent* component) {
    icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
    return p ? icalproperty_get_xlicerror(p) : std::string();
}

std::string propertyText(icalcomponent* event, const char* name) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        const char* propertyName = icalproperty_get_property_name(p);
        if (propertyName && std::string_view(propertyName) == name) {
            const char* value = icalproperty_get_value_as_string(p);
            return value ? value : "";
        }
    }
    return {};
}

IcalEvent eventOf(icalcomponent* event) {
    IcalEvent out;
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start) || !isRealDate(start)) {
        const std::string why = errorIn(event);
        out.unreadable = !why.empty()                   ? why
                         : icaltime_is_null_time(start) ? "an event without a start date"
                                                        : "an event whose start is no calendar date";
        return out;
    }
    if (const char* uid = icalcomponent_get_uid(event))
        out.uid = uid;
    if (const char* summary = icalcomponent_get_summary(event))
        out.summary = summary;
    out.cancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
    out.alternateWorkday = propertyText(event, "X-APPLE-SPECIAL-DAY") == "ALTERNATE-WORKDAY";
    out.allDay = icaltime_is_date(start);
    out.start = dayOf(start);
    const icaltimetype end = icalcomponent_get_dtend(event);
    if (out.allDay && isRealDate(end) && icaltime_compare_date_only(end, start) > 0)
        out.lengthDays = logDayNumber(dayOf(end)) - logDayNumber(out.start);
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        const icaltimetype id = icalproperty_get_recurrenceid(p);
        if (isRealDate(id))
            out.recurrenceId = dayOf(id);
    }
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY))
        if (const char* rule = icalproperty_get_value_as_string(p))
            out.rrule = rule;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
        if (const icaltimetype day = icalproperty_get_exdate(p); isRealDate(day))
            out.exdates.push_back(dayOf(day));
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icaltimetype day = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (isRealDate(day))
            out.rdates.push_back(dayOf(day));
    }
    return out;
}

} // namespace

IcalEvents readIcalEvents(std::string_view text, std::chrono::steady_clock::time_point deadline) {
    IcalEvents out;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // Each VEVENT block (up to its own END:VEVENT, alarms inside it included) is parsed alone,
    // inside a calendar of its own.
    std::size_t blockStart = std::string_view::npos;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(at, next - at - (end == std::string_view::npos ? 0 : 1));
        if (lineIs(line, "BEGIN:VCALENDAR")) {
            out.calendarSeen = true;
        } else if (lineIs(line, "BEGIN:VEVENT") && blockStart == std::string_view::npos) {
            blockStart = at;
        } else if (lineIs(line, "END:VEVENT") && blockStart != std::string_view::npos) {
            if (out.events.size() >= kMostIcalEvents || std::chrono::steady_clock::now() > deadline) {
                out.truncated = true;
                break;
            }
            std::string one = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
            one.append(text.substr(blockStart, next - blockStart));
            one.append("\r\nEND:VCALENDAR\r\n");
            blockStart = std::string_view::npos;
            const Component root(icalparser_parse_string(one.c_str()), &icalcomponent_free);
            icalcomponent* event =
                root ? icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT) : nullptr;
            if (!event) {
                IcalEvent unreadable;
                unreadable.unreadable = "an event that is not iCalendar";
                out.events.push_back(std::move(unreadable));
                continue;
            }
            out.events.push_back(eventOf(event));
        }
        at = next;
    }
    return out;
}

} // namespace ringvale
