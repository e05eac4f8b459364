#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ringvale {

// The sessions of the console kept across a restart of the service: 网页会话.txt in the program
// directory (mode 0600), one line a session, "TOKEN-HASH<TAB>CREDENTIAL<TAB>LAST-USED<TAB>USER"
// (UTF-8, LAST-USED in Unix seconds). Only a hash of each token is kept, never the token.
inline constexpr const char* kWebSessionsFileName = "网页会话.txt";

// The console's logged-in sessions and the addresses that failed to log in. Thread-safe: every
// connection thread of the server uses it.
class ConsoleSessions {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;
    static constexpr std::chrono::hours kIdleLimit{12};
    static constexpr int kFailuresAllowed = 5; // a minute, from one address
    static constexpr std::chrono::seconds kFailureWindow{60};
    // How long the store may lag behind a session's last use (a restart forgets at most this).
    static constexpr std::chrono::seconds kTouchSaved{60};
    static constexpr std::size_t kMostSessions = 10000;

    // `file`: where sessions are kept (empty: only in memory). What it holds is read at once.
    explicit ConsoleSessions(Clock clock = std::chrono::system_clock::now, std::filesystem::path file = {});

    struct Session {
        std::string user;
        std::string csrf;
        // What the session holds of its user's role and password hash: a session whose user no
        // longer matches it (password or role changed, user removed) ends.
        std::string credential;
    };
    // Why a token is not, or no longer, a session.
    enum class Ended { Unknown, Expired, AccountChanged, LoggedOut };

    // A new session for the user: its token (the cookie's value) and CSRF token.
    std::pair<std::string, Session> open(const std::string& user, const std::string& credential = {});
    // The session of a token, when it is one and has not been idle too long.
    std::optional<Session> find(const std::string& token);
    // Why the token is no session (a token this process never saw end is Unknown).
    Ended whyEnded(const std::string& token);
    void close(const std::string& token, Ended why = Ended::LoggedOut);
    // Every session of the user ends (removed, or its password or role changed), but `keep`.
    void closeUser(const std::string& user, const std::string& keep = {});

    // Whether the address is held back (kFailuresAllowed failures within kFailureWindow).
    bool banned(const std::string& address);
    void failed(const std::string& address);

    // A login attempt about to check a password counts as failed from its start, so that
    // attempts made in parallel cannot all be checked before the first failure is counted.
    // Nullopt when the address is held back; otherwise the attempt, to forgive when it succeeds.
    using Attempt = TimePoint;
    std::optional<Attempt> beginAttempt(const std::string& address);
    void forgive(const std::string& address, Attempt attempt);

    // Whether the last write of the store failed (sessions then end with the process).
    bool storeFailed() const { return m_storeFailed; }

private:
    struct Held {
        std::string user;
        std::string credential;
        TimePoint lastUsed;
    };
    bool bannedLocked(const std::string& address);
    void endLocked(std::map<std::string, Held>::iterator held, Ended why);
    void loadLocked();
    void saveLocked();

    Clock m_clock;
    std::filesystem::path m_file;
    std::mutex m_mutex;
    std::map<std::string, Held> m_sessions;                     // by the token's hash
    std::map<std::string, std::pair<Ended, TimePoint>> m_ended; // by the token's hash
    std::map<std::string, std::vector<TimePoint>> m_failures;
    TimePoint m_savedAt{};
    bool m_storeFailed = false;
};

// 32 random bytes as hex (libsodium's generator).
std::string randomToken();
// A keyed hash of the text as hex (BLAKE2b), distinct for each `purpose`.
std::string digestHex(const std::string& text, const std::string& purpose);

} // namespace ringvale
