#pragma once

#include "core/holidayfeedfollower.h"
#include "core/schoolcalendar.h"
#include "web/consoleapi.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ringvale {

// The school calendar in the browser: an entry set or removed, a holiday feed subscribed or
// ended, each shown first as the days of the next eight weeks that would ring otherwise
// ("preview": true writes nothing). Runs on the connection's thread; the calendar is written under
// the lock every writer of it takes, and a feed is fetched by one request at a time.
//   POST   /api/calendar           {section, key, value, preview}   (admin)
//   POST   /api/calendar/feeds     {url, preview}                   (admin)
//   DELETE /api/calendar/feeds/ID                                   (admin)
class CalendarApi {
public:
    using Note = std::function<bool(const std::string& user, const std::string& what)>;

    CalendarApi(std::filesystem::path programDir, std::shared_ptr<std::mutex> calendarWrites,
                HolidayFeedFollower::Fetch fetch, ConsoleSessions::Clock clock, Note note);

    // The answer to a change of the calendar; nullopt for a request it does not serve (reads
    // of /api/calendar included).
    std::optional<WebResponse> handle(const WebRequest& request, const nlohmann::json& body,
                                      const std::string& user, WebRole role);

private:
    WebResponse edit(const nlohmann::json& body, const std::string& user);
    WebResponse subscribe(const nlohmann::json& body, const std::string& user);
    WebResponse unsubscribe(const std::string& id, const std::string& user);
    LogDay today() const;

    std::filesystem::path m_programDir;
    std::shared_ptr<std::mutex> m_calendarWrites;
    HolidayFeedFollower::Fetch m_fetch;
    ConsoleSessions::Clock m_clock;
    Note m_note;
    std::mutex m_fetching; // one feed fetched at a time: each may take up to half a minute
};

// The days from `from` on, over the eight weeks a change is shown for, that `after` rings
// otherwise than `before`: [{date, before, after}], the plans in the log's English words.
nlohmann::json calendarChangesJson(const SchoolCalendar& before, const SchoolCalendar& after,
                                   const LogDay& from);

} // namespace ringvale
