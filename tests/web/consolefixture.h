#pragma once

// The console's API over a fake window and sound output, for the web tests.

#include "core/codepage.h"
#include "core/timetable.h"
#include "core/timetableloader.h"
#include "fakes.h"
#include "media/feedfetch.h"
#include "support.h"
#include "tempdir.h"
#include "web/consoleapi.h"
#include "web/engineconsole.h"
#include "web/webusers.h"

#include <gtest/gtest.h>

#include <map>

namespace ringvale::testing {

using nlohmann::json;

inline constexpr const char* kPassword = "correct horse battery";

// The console over a fake window and sound output, with a viewer, an operator and an admin.
// Engine calls run at once on the calling thread, which plays the engine's.
class Console {
public:
    Console() {
        for (const auto& [name, role] :
             {std::pair{"viewer", WebRole::Viewer}, std::pair{"op", WebRole::Operator},
              std::pair{"admin", WebRole::Admin}})
            EXPECT_EQ(setWebUser(home.path(), name, role, kPassword), "");
        schedule.state.timetablePath = timetablePath(fromFileName(home.path()), 0);
        loadTimetable(schedule.context);
    }

    WebResponse request(const std::string& method, const std::string& path, const std::string& body = {},
                        const std::string& user = {}, bool withCsrf = true,
                        const std::string& address = "10.0.0.7") {
        WebRequest request{method, path, {}, body, {}, {}, address};
        if (const auto query = path.find('?'); query != std::string::npos) {
            request.path = path.substr(0, query);
            request.query = path.substr(query + 1);
        }
        if (!user.empty()) {
            const auto& [cookie, csrf] = login(user);
            request.cookie = "theme=dark; " + cookie;
            request.csrf = withCsrf ? csrf : std::string();
        }
        return api.handle(request);
    }
    json answer(const std::string& method, const std::string& path, const std::string& body,
                const std::string& user) {
        const WebResponse response = request(method, path, body, user);
        EXPECT_EQ(response.status, 200) << method << " " << path << ": " << response.text();
        return json::parse(response.text());
    }

    TempDir home;
    FakeSchedule schedule;
    FakeClock clock;
    std::chrono::system_clock::time_point now{std::chrono::hours(500000)};
    EngineConsole engine{{schedule.context, schedule.context, clock, home.path(), nullptr, {}}};
    // What each holiday feed's address serves; any other address is unreachable.
    std::map<std::string, std::string> feeds;
    ConsoleApi api{home.path(),
                   engine,
                   [](std::function<void()> task) { task(); },
                   false,
                   [this] { return now; },
                   nullptr,
                   [this](const std::string& url) {
                       const auto feed = feeds.find(url);
                       return feed == feeds.end() ? FeedFetch{false, {}, "connection refused"}
                                                  : FeedFetch{true, feed->second, {}};
                   }};

    // A user's session (cookie and CSRF token), opened on first use and kept.
    std::pair<std::string, std::string> login(const std::string& user) {
        if (const auto found = m_sessions.find(user); found != m_sessions.end())
            return found->second;
        const WebResponse response = api.handle({"POST",
                                                 "/api/login",
                                                 {},
                                                 json{{"user", user}, {"password", kPassword}}.dump(),
                                                 {},
                                                 {},
                                                 "127.0.0.1"});
        EXPECT_EQ(response.status, 200) << response.body;
        std::string cookie;
        for (const auto& [name, value] : response.headers)
            if (name == "Set-Cookie")
                cookie = value.substr(0, value.find(';'));
        return m_sessions[user] = {cookie, json::parse(response.body)["csrf"].get<std::string>()};
    }
    // The next request as the user logs in again.
    void forget(const std::string& user) { m_sessions.erase(user); }

private:
    std::map<std::string, std::pair<std::string, std::string>> m_sessions;
};

} // namespace ringvale::testing
