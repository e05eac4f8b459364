#pragma once

#include "web/consoleapi.h"

#include <functional>
#include <mutex>
#include <optional>
#include <semaphore>

namespace ringvale {

// The console's users in the browser: admins list, add, change the role of, reset the password
// of and remove users; everyone changes their own password. The same rules hold as on the command
// line (a name of 1 to 32 characters, a password of at least 10, Argon2id, no default user), and
// the last admin cannot be removed or demoted. Runs on the connection's thread.
class UsersApi {
public:
    // Something a user did, for the log ("user x added as operator").
    using Note = std::function<bool(const std::string& user, const std::string& what)>;
    // Opens a session for the user whose password was just changed by themselves: the answer's
    // new cookie and CSRF token.
    using Reopen = std::function<void(const std::string& user, WebResponse& response)>;

    UsersApi(std::filesystem::path programDir, ConsoleSessions& sessions,
             std::counting_semaphore<ConsoleApi::kParallelPasswordChecks>& passwordChecks, Note note,
             Reopen reopen);

    // The answer to a request on /api/users or /api/password; nullopt for any other path.
    std::optional<WebResponse> handle(const WebRequest& request, const nlohmann::json& body,
                                      const std::string& user, WebRole role, const std::string& token);

private:
    WebResponse list();
    WebResponse change(const std::string& method, const std::string& name, const nlohmann::json& body,
                       const std::string& by);
    WebResponse ownPassword(const nlohmann::json& body, const std::string& user, const std::string& token);
    // Empty when a password may be hashed now, else the answer to give.
    std::optional<WebResponse> awaitHashing();

    std::filesystem::path m_programDir;
    ConsoleSessions& m_sessions;
    std::counting_semaphore<ConsoleApi::kParallelPasswordChecks>& m_passwordChecks;
    Note m_note;
    Reopen m_reopen;
    std::mutex m_changing; // one change of the users' file at a time
};

} // namespace ringvale
