#pragma once

#include "core/holidayfeedfollower.h"
#include "web/consoleengine.h"
#include "web/consoleevents.h"
#include "web/consolesessions.h"
#include "web/logpages.h"
#include "web/webusers.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ringvale {

class CalendarApi;
class MusicApi;
class UsersApi;

struct WebRequest {
    std::string method; // GET, POST, PUT, DELETE
    std::string path;   // without the query
    std::string query;  // after "?", undecoded
    std::string body;
    std::string cookie;           // the Cookie header
    std::string csrf;             // the X-CSRF-Token header
    std::string address;          // the client's IP address
    std::string acceptEncoding{}; // the Accept-Encoding header
    std::string ifNoneMatch{};    // the If-None-Match header
    bool bodyTooLarge = false;    // the body grew past bodyLimit() and was not kept
};

struct WebResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // A large body shared between answers (a log page): sent from where it is, not copied.
    std::shared_ptr<const std::string> sharedBody;
    // A file sent as it is on disk (a music file of the library), instead of a body.
    std::filesystem::path filePath;
    std::vector<std::pair<std::string, std::string>> headers;
    bool eventStream = false; // /api/events: the server streams ConsoleEvents after the headers

    const std::string& text() const { return sharedBody ? *sharedBody : body; }
};

// The console's HTTP API and pages, apart from the network: sessions, roles, CSRF, the ban of
// failed logins, request bodies, and the routes to the engine. Called on the server's connection
// threads; every engine call is handed to the engine's thread through `post` and waited for.
class ConsoleApi {
public:
    // Runs a task on the engine's thread, later, in order.
    using Post = std::function<void(std::function<void()> task)>;
    static constexpr std::chrono::seconds kEngineWait{10};
    static constexpr std::size_t kLargestBody = 64 * 1024;
    // A music file uploaded to the library (POST /api/music) may be this large.
    static constexpr std::size_t kLargestUpload = 40 * 1024 * 1024;
    static constexpr const char* kSessionCookie = "ringvale_session";
    static constexpr int kParallelPasswordChecks = 2;
    static constexpr std::chrono::seconds kPasswordCheckWait{3};
    static constexpr std::chrono::seconds kLogReadWait{10};

    // `calendarWrites`: the lock every writer of the calendar off the engine's thread takes;
    // `fetchFeed`: how a holiday feed is fetched (libcurl when none is given).
    ConsoleApi(std::filesystem::path programDir, ConsoleEngine& engine, Post post, bool https,
               ConsoleSessions::Clock clock = std::chrono::system_clock::now,
               std::shared_ptr<std::mutex> calendarWrites = nullptr,
               HolidayFeedFollower::Fetch fetchFeed = nullptr);
    ~ConsoleApi();

    WebResponse handle(const WebRequest& request);
    // The largest body the request may carry: kLargestUpload for an upload, else kLargestBody.
    static std::size_t bodyLimit(std::string_view method, std::string_view path);
    // Whether the cookie is a live session that may upload music: asked before a large body is
    // taken in, so only an operator or an admin can make the server hold one.
    bool mayUpload(const std::string& cookie);
    ConsoleEvents& events() { return m_events; }
    // The server is stopping: no engine call is waited for any more.
    void stopping() { m_stopping = true; }
    // Runs `task` on the engine's thread and waits for it; false when the engine did not take it
    // within kEngineWait or the server is stopping (the task then never runs).
    bool runOnEngine(const std::function<void()>& task);

private:
    WebResponse login(const WebRequest& request);
    static WebResponse servePage(const std::string& path, const std::string& acceptEncoding,
                                 const std::string& ifNoneMatch);
    WebResponse api(const WebRequest& request, const std::string& user, WebRole role,
                    const std::string& token);
    // A new session for the user: its cookie and CSRF token into the response.
    void openSession(const std::string& user, WebResponse& response);
    // Logs something the user did through the engine; false when the engine did not take it.
    bool note(const std::string& user, const std::string& what);
    // 401 for a request without a live session, saying why it has none.
    WebResponse loginNeeded(const std::string& token);
    // Runs `call` on the engine's thread for its answer.
    WebResponse onEngine(const std::function<ConsoleAnswer()>& call);
    static WebResponse answerOf(const ConsoleAnswer& answer);

    std::filesystem::path m_programDir;
    ConsoleEngine& m_engine;
    Post m_post;
    bool m_https;
    std::shared_ptr<std::mutex> m_calendarWrites;
    LogPages m_logPages;
    std::atomic<bool> m_stopping = false;
    ConsoleSessions m_sessions;
    ConsoleEvents m_events;
    std::counting_semaphore<kParallelPasswordChecks> m_passwordChecks{kParallelPasswordChecks};
    std::unique_ptr<UsersApi> m_users;
    std::unique_ptr<MusicApi> m_music;
    std::unique_ptr<CalendarApi> m_calendar;
};

// The JSON of a response body.
WebResponse jsonResponse(int status, const nlohmann::json& body);
// An error: {"error": WHY (English, for scripts), "code": CODE (a stable word the page says in Chinese)}.
WebResponse apiError(int status, const std::string& code, const std::string& why);
// A request body's text field; empty when the body is no object or the field no string.
std::string textField(const nlohmann::json& body, const char* name);

} // namespace ringvale
