#include "web/calendarapi.h"

#include "core/calendarfile.h"
#include "core/codepage.h"
#include "core/filestore.h"
#include "core/holidayfeeds.h"
#include "web/consolereads.h"

namespace ringvale {

namespace {

using nlohmann::json;

bool previewOf(const json& body) {
    return body.is_object() && body.contains("preview") && body["preview"].is_boolean() &&
           body["preview"].get<bool>();
}

constexpr std::string_view kFeeds = "/api/calendar/feeds";

} // namespace

json calendarChangesJson(const SchoolCalendar& before, const SchoolCalendar& after, const LogDay& from) {
    json changes = json::array();
    for (const PlanChange& change : planChanges(before, after, from, kChangePreviewDays))
        changes.push_back(
            {{"date", logDayText(change.day)}, {"before", change.before}, {"after", change.after}});
    return changes;
}

CalendarApi::CalendarApi(std::filesystem::path programDir, std::shared_ptr<std::mutex> calendarWrites,
                         HolidayFeedFollower::Fetch fetch, ConsoleSessions::Clock clock, Note note)
    : m_programDir(std::move(programDir)), m_calendarWrites(std::move(calendarWrites)),
      m_fetch(std::move(fetch)), m_clock(std::move(clock)), m_note(std::move(note)) {}

LogDay CalendarApi::today() const {
    return logDayOf(localTimeAt(m_clock()));
}

std::optional<WebResponse> CalendarApi::handle(const WebRequest& request, const json& body,
                                               const std::string& user, WebRole role) {
    const std::string& path = request.path;
    const bool entry = path == "/api/calendar" && request.method == "POST";
    const bool feeds = path == kFeeds && request.method == "POST";
    const bool oneFeed = path.starts_with(std::string(kFeeds) + "/") && request.method == "DELETE";
    if (!entry && !feeds && !oneFeed)
        return std::nullopt;
    if (role != WebRole::Admin)
        return apiError(403, "forbidden", "your role does not allow this");
    if (entry)
        return edit(body, user);
    if (feeds)
        return subscribe(body, user);
    return unsubscribe(path.substr(kFeeds.size() + 1), user);
}

WebResponse CalendarApi::edit(const json& body, const std::string& user) {
    const std::string section = textField(body, "section");
    const std::string key = textField(body, "key");
    const std::string value = textField(body, "value");
    const std::optional<CalendarSection> which =
        section == "timetables"   ? std::optional(CalendarSection::Timetables)
        : section == "noBells"    ? std::optional(CalendarSection::NoBells)
        : section == "makeupDays" ? std::optional(CalendarSection::Makeup)
                                  : std::nullopt;
    if (!which || key.empty())
        return apiError(400, "calendar-fields",
                        "section (timetables, noBells or makeupDays) and key are required; an empty value "
                        "removes the entry");
    std::string said;
    {
        std::lock_guard lock(*m_calendarWrites);
        const CalendarEdit edit = editCalendar(m_programDir, *which, key, gbkFromUtf8(value));
        if (!edit.refused.empty())
            return apiError(400, "calendar-refused", edit.refused);
        if (previewOf(body))
            return jsonResponse(
                200, {{"changes",
                       calendarChangesJson(edit.current.calendar, parseSchoolCalendar(edit.text), today())}});
        if (!writeFileAtomic(calendarFilePath(m_programDir), edit.text))
            return apiError(500, "calendar-unwritable", "the calendar file cannot be written");
        said = "calendar [" + utf8FromGbk(calendarSectionName(*which)) + "] " + edit.key +
               (value.empty() ? " removed" : "=" + value);
    }
    if (!m_note(user, said))
        return apiError(503, "engine-busy", "the engine is busy or stopping; try again");
    return jsonResponse(200, calendarJson(m_programDir));
}

WebResponse CalendarApi::subscribe(const json& body, const std::string& user) {
    const FeedAddress address = feedAddress(textField(body, "url"));
    if (!address.error.empty())
        return apiError(400, "feed-address", address.error);
    std::unique_lock fetching(m_fetching, std::try_to_lock);
    if (!fetching.owns_lock())
        return apiError(503, "feed-busy", "another feed is being fetched; try again in a moment");
    const std::string label = feedLabel(address.url);
    const FeedFetch fetched = m_fetch(address.url);
    if (!fetched.ok)
        return apiError(502, "feed-unreachable", label + ": " + fetched.error);
    const bool preview = previewOf(body);
    HolidayImport applied;
    {
        std::lock_guard lock(*m_calendarWrites);
        applied = applyFeed(m_programDir, address.url, fetched.body, localTimeText(localTimeAt(m_clock())),
                            FeedSubscription::Add, preview);
    }
    if (!applied.error.empty())
        return apiError(422, "feed-refused", label + ": " + applied.error);
    json answer = preview ? json::object() : calendarJson(m_programDir);
    answer["summary"] = applied.summary();
    answer["leftOut"] = applied.leftOut();
    answer["leftAside"] = applied.leftAside;
    if (preview) {
        answer["changes"] = calendarChangesJson(applied.before, applied.after, today());
        return jsonResponse(200, answer);
    }
    if (!m_note(user, "subscribed to holidays from " + label + ": " + applied.summary()))
        return apiError(503, "engine-busy", "the engine is busy or stopping; try again");
    return jsonResponse(200, answer);
}

WebResponse CalendarApi::unsubscribe(const std::string& id, const std::string& user) {
    std::string url;
    for (const HolidayFeed& feed : readFeeds(m_programDir))
        if (feedId(feed.url) == id)
            url = feed.url;
    if (url.empty())
        return apiError(404, "feed-missing", "no such feed");
    {
        std::lock_guard lock(*m_calendarWrites);
        if (const std::string why = unsubscribeFeed(m_programDir, url); !why.empty())
            return apiError(500, "feed-unwritable", why);
    }
    if (!m_note(user, "unsubscribed from holidays from " + feedLabel(url)))
        return apiError(503, "engine-busy", "the engine is busy or stopping; try again");
    return jsonResponse(200, calendarJson(m_programDir));
}

} // namespace ringvale
