#include "web/consoleapi.h"

#include "core/codepage.h"
#include "core/filestore.h"
#include "core/schoolcalendar.h"
#include "core/timetable.h"
#include "media/feedfetch.h"
#include "media/soundoutputs.h"
#include "web/calendarapi.h"
#include "web/consolepages.h"
#include "web/consolereads.h"
#include "web/musicapi.h"
#include "web/openapi.h"
#include "web/rulefieldsjson.h"
#include "web/usersapi.h"

#include <sodium.h>

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <regex>

namespace ringvale {

namespace {

using nlohmann::json;

std::string cookieValue(const std::string& header, const std::string& name) {
    std::size_t at = 0;
    while (at < header.size()) {
        const std::size_t end = std::min(header.find(';', at), header.size());
        std::string pair = header.substr(at, end - at);
        const std::size_t first = pair.find_first_not_of(' ');
        pair = first == std::string::npos ? std::string() : pair.substr(first);
        if (pair.starts_with(name + "="))
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

std::string queryValue(const std::string& query, const std::string& name) {
    for (std::size_t at = 0; at <= query.size();) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        if (pair.starts_with(name + "="))
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

bool sameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<int> number(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void secure(WebResponse& response) {
    response.headers.emplace_back("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("Referrer-Policy", "no-referrer");
    if (response.contentType.starts_with("application/json") || response.eventStream)
        response.headers.emplace_back("Cache-Control", "no-store");
}

bool acceptsGzip(const std::string& acceptEncoding) {
    const std::size_t at = acceptEncoding.find("gzip");
    return at != std::string::npos && acceptEncoding.compare(at, 8, "gzip;q=0") != 0;
}

} // namespace

WebResponse ConsoleApi::servePage(const std::string& path, const std::string& acceptEncoding,
                                  const std::string& ifNoneMatch) {
    const ConsolePage* page = consolePage(path);
    if (!page)
        return apiError(404, "not-found", "not found");
    WebResponse response;
    response.contentType = page->contentType;
    response.headers.emplace_back("ETag", page->etag);
    // Kept, and asked again each time: a new program's pages are seen at once.
    response.headers.emplace_back("Cache-Control", "no-cache");
    response.headers.emplace_back("Vary", "Accept-Encoding");
    if (!ifNoneMatch.empty() && ifNoneMatch.find(page->etag) != std::string::npos) {
        response.status = 304;
        return response;
    }
    const bool gzip = page->gzipped && acceptsGzip(acceptEncoding);
    if (gzip)
        response.headers.emplace_back("Content-Encoding", "gzip");
    response.sharedBody = gzip ? page->gzipped : page->body;
    return response;
}

bool ConsoleApi::mayUpload(const std::string& cookie) {
    const auto session = m_sessions.find(cookieValue(cookie, kSessionCookie));
    if (!session)
        return false;
    for (const WebUser& user : readWebUsers(m_programDir))
        if (user.name == session->user && webCredential(user) == session->credential)
            return user.role != WebRole::Viewer;
    return false;
}

std::string textField(const json& body, const char* name) {
    return body.is_object() && body.contains(name) && body[name].is_string() ? body[name].get<std::string>()
                                                                             : std::string();
}

WebResponse apiError(int status, const std::string& code, const std::string& why) {
    return jsonResponse(status, {{"error", why}, {"code", code}});
}

std::size_t ConsoleApi::bodyLimit(std::string_view method, std::string_view path) {
    return method == "POST" && path == "/api/music" ? kLargestUpload : kLargestBody;
}

WebResponse jsonResponse(int status, const json& body) {
    WebResponse response;
    response.status = status;
    response.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return response;
}

ConsoleApi::ConsoleApi(std::filesystem::path programDir, ConsoleEngine& engine, Post post, bool https,
                       ConsoleSessions::Clock clock, std::shared_ptr<std::mutex> calendarWrites,
                       HolidayFeedFollower::Fetch fetchFeed)
    : m_programDir(std::move(programDir)), m_engine(engine), m_post(std::move(post)), m_https(https),
      m_calendarWrites(calendarWrites ? std::move(calendarWrites) : std::make_shared<std::mutex>()),
      m_logPages(m_programDir),
      m_sessions(clock, m_programDir / std::filesystem::u8path(kWebSessionsFileName)) {
    const auto note = [this](const std::string& user, const std::string& what) {
        return this->note(user, what);
    };
    m_users = std::make_unique<UsersApi>(
        m_programDir, m_sessions, m_passwordChecks, note,
        [this](const std::string& user, WebResponse& response) { openSession(user, response); });
    m_music = std::make_unique<MusicApi>(m_programDir, note);
    m_calendar = std::make_unique<CalendarApi>(
        m_programDir, m_calendarWrites, fetchFeed ? std::move(fetchFeed) : fetchHolidayFeed, clock, note);
}

ConsoleApi::~ConsoleApi() = default;

bool ConsoleApi::note(const std::string& user, const std::string& what) {
    return runOnEngine([&] { m_engine.note(user, what); });
}

void ConsoleApi::openSession(const std::string& user, WebResponse& response) {
    std::string credential;
    WebRole role = WebRole::Viewer;
    for (const WebUser& known : readWebUsers(m_programDir))
        if (known.name == user) {
            credential = webCredential(known);
            role = known.role;
        }
    const auto [token, session] = m_sessions.open(user, credential);
    json body = json::parse(response.body);
    body["csrf"] = session.csrf;
    body["role"] = webRoleName(role);
    body["user"] = user;
    response.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    response.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + token +
                                                    "; Path=/; HttpOnly; SameSite=Strict" +
                                                    (m_https ? "; Secure" : ""));
}

bool ConsoleApi::runOnEngine(const std::function<void()>& task) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool started = false, done = false, abandoned = false;
    };
    if (m_stopping)
        return false;
    auto shared = std::make_shared<Shared>();
    // `task` may refer to the waiting caller's locals: it runs only while the caller waits.
    m_post([shared, &task] {
        {
            std::lock_guard lock(shared->mutex);
            if (shared->abandoned)
                return;
            shared->started = true;
        }
        task();
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    const auto deadline = std::chrono::steady_clock::now() + kEngineWait;
    while (!shared->done) {
        if (!shared->started && (m_stopping || std::chrono::steady_clock::now() >= deadline)) {
            shared->abandoned = true;
            return false;
        }
        shared->ended.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

WebResponse ConsoleApi::answerOf(const ConsoleAnswer& answer) {
    return jsonResponse(answer.status, answer.body);
}

WebResponse ConsoleApi::onEngine(const std::function<ConsoleAnswer()>& call) {
    ConsoleAnswer answer =
        ConsoleAnswer::error(503, "engine-busy", "the engine is busy or stopping; try again");
    if (!runOnEngine([&answer, &call] { answer = call(); }))
        return apiError(503, "engine-busy", "the engine is busy or stopping; try again");
    return jsonResponse(answer.status, answer.body);
}

WebResponse ConsoleApi::handle(const WebRequest& request) {
    WebResponse response;
    if (!request.path.starts_with("/api/")) {
        response = request.method == "GET"
                       ? servePage(request.path, request.acceptEncoding, request.ifNoneMatch)
                       : apiError(404, "not-found", "not found");
    } else if (request.bodyTooLarge || request.body.size() > bodyLimit(request.method, request.path)) {
        response = request.path == "/api/music"
                       ? apiError(413, "music-too-large", "a music file may be 40 MiB at most")
                       : apiError(413, "body-too-large", "the request body is larger than 64 KiB");
    } else if (request.path == "/api/login") {
        response = request.method == "POST" ? login(request) : apiError(405, "method", "use POST");
    } else {
        const std::string token = cookieValue(request.cookie, kSessionCookie);
        const auto session = m_sessions.find(token);
        // The user is read afresh: a user removed, or whose password or role changed (on the
        // command line too), holds no more, and the session ends.
        std::optional<WebRole> role;
        if (session)
            for (const WebUser& user : readWebUsers(m_programDir))
                if (user.name == session->user && webCredential(user) == session->credential)
                    role = user.role;
        if (session && !role)
            m_sessions.close(token, ConsoleSessions::Ended::AccountChanged);
        if (!session || !role) {
            response = loginNeeded(token);
        } else if (request.method != "GET" && !sameSecret(request.csrf, session->csrf)) {
            response = apiError(403, "csrf", "the X-CSRF-Token header is missing or wrong");
        } else if (request.path == "/api/logout") {
            m_sessions.close(token);
            response = jsonResponse(200, {{"ok", true}});
            response.headers.emplace_back("Set-Cookie",
                                          std::string(kSessionCookie) +
                                              "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
                                              (m_https ? "; Secure" : ""));
        } else {
            response = api(request, session->user, *role, token);
        }
    }
    secure(response);
    return response;
}

WebResponse ConsoleApi::loginNeeded(const std::string& token) {
    if (token.empty())
        return apiError(401, "login-required", "log in first");
    switch (m_sessions.whyEnded(token)) {
    case ConsoleSessions::Ended::Expired:
        return apiError(401, "session-expired", "the session expired; log in again");
    case ConsoleSessions::Ended::AccountChanged:
        return apiError(401, "account-changed", "your account was removed or changed; log in again");
    case ConsoleSessions::Ended::LoggedOut:
        return apiError(401, "login-required", "log in first");
    case ConsoleSessions::Ended::Unknown:
        break;
    }
    return apiError(401, "session-unknown",
                    "the service was restarted or the session is unknown; log in again");
}

WebResponse ConsoleApi::login(const WebRequest& request) {
    json body;
    try {
        body = json::parse(request.body);
    } catch (const json::exception& error) {
        return apiError(400, "malformed-json", std::string("malformed JSON: ") + error.what());
    }
    if (!body.is_object() || !body.contains("user") || !body["user"].is_string() ||
        !body.contains("password") || !body["password"].is_string())
        return apiError(400, "login-fields", "user and password are required");
    const std::string user = body["user"].get<std::string>();
    // Counted as failed from its start: parallel attempts past the limit are refused before any
    // password is checked.
    const auto attempt = m_sessions.beginAttempt(request.address);
    if (!attempt)
        return apiError(429, "too-many-failures", "too many failed logins from this address; wait a minute");
    // Each check holds 64 MiB for a fraction of a second: only a few run at once.
    if (!m_passwordChecks.try_acquire_for(kPasswordCheckWait)) {
        m_sessions.forgive(request.address, *attempt);
        return apiError(503, "too-many-logins", "too many logins at once; try again in a moment");
    }
    const std::vector<WebUser> users = readWebUsers(m_programDir);
    const auto role = checkWebPassword(users, user, body["password"].get<std::string>());
    m_passwordChecks.release();
    if (!role)
        return apiError(401, "wrong-password", "wrong user name or password");
    m_sessions.forgive(request.address, *attempt);
    WebResponse response = jsonResponse(200, json::object());
    openSession(user, response);
    // When each user last logged in, for the users' page; a login is never refused for it.
    if (!noteWebLogin(m_programDir, user, localTimeText(localTimeAt(std::chrono::system_clock::now()))))
        (void)note(user, "the time of this login could not be kept in " + std::string(kWebLoginsFileName));
    return response;
}

WebResponse ConsoleApi::api(const WebRequest& request, const std::string& user, WebRole role,
                            const std::string& token) {
    const std::string& method = request.method;
    const std::string& path = request.path;
    const auto needs = [role](WebRole least) { return static_cast<int>(role) >= static_cast<int>(least); };
    const auto forbidden = [] { return apiError(403, "forbidden", "your role does not allow this"); };
    static const std::regex kTimetable(R"(/api/timetables/(\d{1,2}))");
    static const std::regex kRules(R"(/api/timetables/(\d{1,2})/rules)");
    static const std::regex kRule(R"(/api/timetables/(\d{1,2})/rules/(\d{1,4}))");
    std::smatch match;

    if (path.starts_with("/api/music") || path == "/api/speech") {
        if (auto answer = m_music->handle(request, user, role))
            return *answer;
    }

    if (method == "GET") {
        if (path == "/api/state") {
            json state;
            if (!runOnEngine([&] { state = m_engine.state(); }))
                return apiError(503, "engine-busy", "the engine is busy or stopping; try again");
            state["user"] = user;
            state["role"] = webRoleName(role);
            return jsonResponse(200, state);
        }
        if (path == "/api/events") {
            WebResponse response;
            response.contentType = "text/event-stream";
            response.eventStream = true;
            return response;
        }
        if (path == "/api/openapi.json")
            return jsonResponse(200, json::parse(openApiDocument()));
        // Files are read here, on this connection's thread, never on the engine's.
        if (path == "/api/timetables") {
            int current = 0;
            if (!runOnEngine([&] { current = m_engine.currentTimetable(); }))
                return apiError(503, "engine-busy", "the engine is busy or stopping; try again");
            return jsonResponse(200, timetablesJson(m_programDir, current));
        }
        if (std::regex_match(path, match, kTimetable))
            return answerOf(timetableAnswer(m_programDir, *number(match[1])));
        if (path == "/api/log") {
            const auto day = parseCalendarKey(queryValue(request.query, "date"));
            if (!day || day->yearly || !(day->from == day->to))
                return apiError(400, "log-date", "date: YYYY-MM-DD");
            // A day's log may be tens of MiB: read once, then only what it grew by, one read at a time.
            const auto page = m_logPages.page(day->from, kLogReadWait);
            if (!page)
                return apiError(503, "log-busy", "the log is being read for someone else; try again");
            WebResponse response;
            response.sharedBody = page;
            return response;
        }
        if (path == "/api/calendar")
            return jsonResponse(200, calendarJson(m_programDir));
        if (path == "/api/campus")
            return onEngine([this] { return ConsoleAnswer::ok(m_engine.campus()); });
        if (path == "/api/outputs") {
            json outputs = json::array();
            for (const SoundDevice& output : listSoundOutputs())
                outputs.push_back({{"name", output.name}, {"description", output.description}});
            return jsonResponse(200, outputs);
        }
        if (auto answer = m_users->handle(request, json::object(), user, role, token))
            return *answer;
        return apiError(404, "not-found", "not found");
    }

    json body = json::object();
    if (!request.body.empty()) {
        try {
            body = json::parse(request.body);
        } catch (const json::exception& error) {
            return apiError(400, "malformed-json", std::string("malformed JSON: ") + error.what());
        }
    }
    const auto flag = [&body](bool& on) {
        if (!body.is_object() || !body.contains("on") || !body["on"].is_boolean())
            return false;
        on = body["on"].get<bool>();
        return true;
    };
    const auto file = [&body](std::string& path) {
        if (!body.is_object() || !body.contains("file") || !body["file"].is_string() ||
            body["file"].get<std::string>().empty())
            return false;
        path = body["file"].get<std::string>();
        return true;
    };

    if (auto answer = m_users->handle(request, body, user, role, token))
        return *answer;

    if (method == "POST" && (path == "/api/run" || path == "/api/play" || path == "/api/stop" ||
                             path == "/api/alarm" || path == "/api/lockdown")) {
        if (!needs(WebRole::Operator))
            return forbidden();
        bool on = false;
        std::string music;
        if (path == "/api/run" || path == "/api/lockdown") {
            if (!flag(on))
                return apiError(400, "on-flag", "on: a boolean");
            const bool lockdown = path == "/api/lockdown";
            return onEngine([this, on, lockdown, &user] {
                return lockdown ? m_engine.lockdown(on, user) : m_engine.run(on, user);
            });
        }
        if (path == "/api/stop")
            return onEngine([this, &user] { return m_engine.stop(user); });
        if (!file(music))
            return apiError(400, "music-required", "file: a music file path is required");
        if (!fileExists(music))
            return apiError(404, "music-missing", "no such music file: " + music);
        const bool alarm = path == "/api/alarm";
        return onEngine([this, alarm, &music, &user] {
            return alarm ? m_engine.alarm(music, user) : m_engine.play(music, user);
        });
    }

    if (auto answer = m_calendar->handle(request, body, user, role))
        return *answer;

    const bool add = method == "POST" && std::regex_match(path, match, kRules);
    const bool change = (method == "PUT" || method == "DELETE") && std::regex_match(path, match, kRule);
    if (add || change) {
        if (!needs(WebRole::Admin))
            return forbidden();
        const int index = *number(match[1]);
        const std::optional<int> row = change ? number(match[2]) : std::nullopt;
        std::optional<RuleFields> fields;
        if (method != "DELETE") {
            std::string why;
            fields = ruleFieldsOf(body, why);
            if (!fields)
                return apiError(400, "rule-fields", why);
        }
        ConsoleAnswer edited =
            ConsoleAnswer::error(503, "engine-busy", "the engine is busy or stopping; try again");
        if (!runOnEngine([&] { edited = m_engine.editRule(index, row, fields, user); }))
            return apiError(503, "engine-busy", "the engine is busy or stopping; try again");
        return answerOf(edited.status == 200 ? timetableAnswer(m_programDir, index) : edited);
    }
    return apiError(404, "not-found", "not found");
}

} // namespace ringvale
