#include "web/usersapi.h"

#include <algorithm>

namespace ringvale {

namespace {

using nlohmann::json;

// An error of the users' file functions (English) as the answer's code.
WebResponse refusal(const std::string& why) {
    if (why.starts_with("a user name"))
        return apiError(400, "user-name", why);
    if (why.starts_with("the password must"))
        return apiError(400, "password-short", why);
    if (why.starts_with("no user"))
        return apiError(404, "user-missing", why);
    return apiError(500, "users-unwritable", why);
}

int adminsBut(const std::vector<WebUser>& users, const std::string& name) {
    return static_cast<int>(std::count_if(users.begin(), users.end(), [&name](const WebUser& u) {
        return u.role == WebRole::Admin && u.name != name;
    }));
}

} // namespace

UsersApi::UsersApi(std::filesystem::path programDir, ConsoleSessions& sessions,
                   std::counting_semaphore<ConsoleApi::kParallelPasswordChecks>& passwordChecks, Note note,
                   Reopen reopen)
    : m_programDir(std::move(programDir)), m_sessions(sessions), m_passwordChecks(passwordChecks),
      m_note(std::move(note)), m_reopen(std::move(reopen)) {}

std::optional<WebResponse> UsersApi::handle(const WebRequest& request, const json& body,
                                            const std::string& user, WebRole role, const std::string& token) {
    const std::string& path = request.path;
    if (path == "/api/password")
        return request.method == "POST" ? ownPassword(body, user, token)
                                        : apiError(405, "method", "use POST");
    const bool users = path == "/api/users";
    const bool one = path.starts_with("/api/users/") && path.size() > 11;
    if (!users && !one)
        return std::nullopt;
    if (role != WebRole::Admin)
        return apiError(403, "forbidden", "your role does not allow this");
    if (users && request.method == "GET")
        return list();
    if (users && request.method == "POST")
        return change("POST", textField(body, "name"), body, user);
    if (one && (request.method == "PUT" || request.method == "DELETE"))
        return change(request.method, path.substr(11), body, user);
    return apiError(405, "method", "GET or POST /api/users, PUT or DELETE /api/users/NAME");
}

WebResponse UsersApi::list() {
    const auto logins = readWebLogins(m_programDir);
    json users = json::array();
    for (const WebUser& user : readWebUsers(m_programDir)) {
        const auto login = logins.find(user.name);
        users.push_back({{"name", user.name},
                         {"role", webRoleName(user.role)},
                         {"lastLogin", login == logins.end() ? json(nullptr) : json(login->second)}});
    }
    return jsonResponse(200, {{"users", users}});
}

std::optional<WebResponse> UsersApi::awaitHashing() {
    if (!m_passwordChecks.try_acquire_for(ConsoleApi::kPasswordCheckWait))
        return apiError(503, "too-many-logins", "too many password checks at once; try again in a moment");
    return std::nullopt;
}

WebResponse UsersApi::change(const std::string& method, const std::string& name, const json& body,
                             const std::string& by) {
    const std::string roleText = textField(body, "role");
    const std::string password = textField(body, "password");
    const auto parsed = roleText.empty() ? std::nullopt : parseWebRole(roleText);
    if (!roleText.empty() && !parsed)
        return apiError(400, "user-role", "role: viewer, operator or admin");
    const bool roleGiven = parsed.has_value();
    const WebRole role = parsed.value_or(WebRole::Viewer);
    if (!isWebUserName(name))
        return refusal("a user name is 1 to 32 letters, digits, '.', '_' or '-'");

    std::lock_guard changing(m_changing);
    const std::vector<WebUser> users = readWebUsers(m_programDir);
    const auto found =
        std::find_if(users.begin(), users.end(), [&name](const WebUser& u) { return u.name == name; });
    const bool exists = found != users.end();
    if (method == "POST" && exists)
        return apiError(409, "user-exists", "there is already a user " + name);
    if (method != "POST" && !exists)
        return refusal("no user " + name);
    const bool wasAdmin = exists && found->role == WebRole::Admin;
    const bool demoted = method == "DELETE" || (roleGiven && role != WebRole::Admin);
    if (wasAdmin && demoted && adminsBut(users, name) == 0)
        return apiError(409, "last-admin", "the last admin cannot be removed or lose the admin role");

    std::string why;
    std::string what;
    if (method == "DELETE") {
        why = removeWebUser(m_programDir, name);
        what = "user " + name + " removed";
    } else if (method == "POST" || !password.empty()) {
        if (method == "POST" && !roleGiven)
            return apiError(400, "user-role", "role: viewer, operator or admin");
        if (password.size() < kShortestWebPassword)
            return refusal("the password must be at least " + std::to_string(kShortestWebPassword) +
                           " characters");
        if (auto busy = awaitHashing())
            return *busy;
        const WebRole kept = roleGiven ? role : exists ? found->role : WebRole::Viewer;
        why = setWebUser(m_programDir, name, kept, password);
        m_passwordChecks.release();
        what = method == "POST"
                   ? "user " + name + " added as " + webRoleName(kept)
                   : "password of " + name + " reset" +
                         (roleGiven ? std::string(", role ") + webRoleName(role) : std::string());
    } else if (roleGiven) {
        why = setWebUserRole(m_programDir, name, role);
        what = "role of " + name + " changed to " + webRoleName(role);
    } else {
        return apiError(400, "user-fields", "role or password is required");
    }
    if (!why.empty())
        return refusal(why);
    // A removed user, a new password or a new role: the user's sessions end.
    if (method != "POST")
        m_sessions.closeUser(name);
    if (!m_note(by, what))
        return apiError(503, "engine-busy", "done, but the log did not take it; the engine is busy");
    return list();
}

WebResponse UsersApi::ownPassword(const json& body, const std::string& user, const std::string& token) {
    const std::string current = textField(body, "current");
    const std::string password = textField(body, "password");
    if (password.size() < kShortestWebPassword)
        return refusal("the password must be at least " + std::to_string(kShortestWebPassword) +
                       " characters");
    std::lock_guard changing(m_changing);
    if (auto busy = awaitHashing())
        return *busy;
    const std::vector<WebUser> users = readWebUsers(m_programDir);
    const auto role = checkWebPassword(users, user, current);
    std::string why = role ? setWebUser(m_programDir, user, *role, password) : std::string();
    m_passwordChecks.release();
    if (!role)
        return apiError(403, "wrong-current-password", "the current password is wrong");
    if (!why.empty())
        return refusal(why);
    // Every other session of the user ends; this one goes on under a new token.
    m_sessions.closeUser(user, token);
    m_sessions.close(token);
    WebResponse response = jsonResponse(200, {{"ok", true}});
    m_reopen(user, response);
    (void)m_note(user, "own password changed");
    return response;
}

} // namespace ringvale
