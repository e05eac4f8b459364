// Sessions that outlive a restart and say why they ended; users managed through the console.

#include "consolefixture.h"
#include "core/filestore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ringvale;
using namespace ringvale::testing;

namespace {

std::string codeOf(const WebResponse& response) {
    return json::parse(response.text()).value("code", "");
}

TEST(ConsoleAccounts, ASessionOutlivesARestartAndIsKeptOnlyAsAHash) {
    Console console;
    const auto [cookie, csrf] = console.login("op");
    // The service starts again over the same program directory.
    ConsoleApi restarted{console.home.path(), console.engine, [](std::function<void()> task) { task(); },
                         false, [&console] { return console.now; }};
    WebRequest stop{"POST", "/api/stop", {}, {}, cookie, csrf, "10.0.0.7"};
    EXPECT_EQ(restarted.handle(stop).status, 200);
    const std::filesystem::path kept = console.home.path() / std::filesystem::u8path(kWebSessionsFileName);
    struct stat info {};
    ASSERT_EQ(stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readWholeFile(kept).bytes.find(cookie.substr(cookie.find('=') + 1)), std::string::npos);
}

TEST(ConsoleAccounts, AnEndedSessionSaysWhy) {
    // Each ends the operator's session and gives the console that answers next.
    using Ending = std::function<ConsoleApi*(Console&, std::unique_ptr<ConsoleApi>&)>;
    const std::pair<Ending, const char*> cases[] = {
        {[](Console& c, auto&) {
             c.now += ConsoleSessions::kIdleLimit + std::chrono::minutes(1);
             return &c.api;
         },
         "session-expired"},
        {[](Console& c, auto&) {
             EXPECT_EQ(setWebUser(c.home.path(), "op", WebRole::Operator, "another password"), "");
             return &c.api;
         },
         "account-changed"},
        {[](Console& c, auto& restarted) { // a restart that lost the sessions' file
             std::filesystem::remove(c.home.path() / std::filesystem::u8path(kWebSessionsFileName));
             restarted = std::make_unique<ConsoleApi>(
                 c.home.path(), c.engine, [](std::function<void()> task) { task(); }, false);
             return restarted.get();
         },
         "session-unknown"},
    };
    for (const auto& [end, code] : cases) {
        Console console;
        const auto [cookie, csrf] = console.login("op");
        std::unique_ptr<ConsoleApi> restarted;
        ConsoleApi* api = end(console, restarted);
        const WebResponse after = api->handle({"GET", "/api/state", {}, {}, cookie, csrf, "10.0.0.7"});
        EXPECT_EQ(after.status, 401) << code;
        EXPECT_EQ(codeOf(after), code);
    }
    Console console;
    EXPECT_EQ(codeOf(console.request("GET", "/api/state")), "login-required");
}

TEST(ConsoleAccounts, AdminsManageUsersAsTheCommandLineDoes) {
    Console console;
    const struct {
        const char* method;
        const char* path;
        json body;
        const char* user;
        int status;
        const char* code;
    } steps[] = {
        {"GET", "/api/users", {}, "op", 403, "forbidden"},
        {"POST",
         "/api/users",
         {{"name", "王老师"}, {"role", "operator"}, {"password", "short"}},
         "admin",
         400,
         "password-short"},
        {"POST",
         "/api/users",
         {{"name", "a b"}, {"role", "operator"}, {"password", "long enough!"}},
         "admin",
         400,
         "user-name"},
        {"POST",
         "/api/users",
         {{"name", "王老师"}, {"role", "boss"}, {"password", "long enough!"}},
         "admin",
         400,
         "user-role"},
        {"POST",
         "/api/users",
         {{"name", "王老师"}, {"role", "operator"}, {"password", "long enough!"}},
         "admin",
         200,
         ""},
        {"POST",
         "/api/users",
         {{"name", "王老师"}, {"role", "viewer"}, {"password", "long enough!"}},
         "admin",
         409,
         "user-exists"},
        {"PUT", "/api/users/王老师", {{"role", "viewer"}}, "admin", 200, ""},
        {"PUT", "/api/users/nobody", {{"role", "viewer"}}, "admin", 404, "user-missing"},
        {"PUT", "/api/users/admin", {{"role", "operator"}}, "admin", 409, "last-admin"},
        {"DELETE", "/api/users/admin", {}, "admin", 409, "last-admin"},
        {"DELETE", "/api/users/viewer", {}, "admin", 200, ""},
    };
    for (const auto& step : steps) {
        const WebResponse response =
            console.request(step.method, step.path, step.body.is_null() ? "" : step.body.dump(), step.user);
        EXPECT_EQ(response.status, step.status) << step.method << " " << step.path << ": " << response.text();
        EXPECT_EQ(codeOf(response), step.code) << step.method << " " << step.path;
    }
    const json users = json::parse(console.request("GET", "/api/users", "", "admin").text())["users"];
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[2]["name"], "王老师");
    EXPECT_EQ(users[2]["role"], "viewer");
    EXPECT_TRUE(users[0]["lastLogin"].is_string()) << users.dump(); // admin logged in
    EXPECT_TRUE(users[2]["lastLogin"].is_null());
    EXPECT_EQ(checkWebPassword(readWebUsers(console.home.path()), "王老师", "long enough!"), WebRole::Viewer);
}

TEST(ConsoleAccounts, ChangingOwnPasswordEndsTheOtherSessionsOnly) {
    Console console;
    const auto [phone, phoneCsrf] = console.login("op");
    console.forget("op");
    const auto [desk, deskCsrf] = console.login("op");
    WebRequest wrong{"POST",    "/api/password",
                     {},        json{{"current", "not it at all"}, {"password", "a new password"}}.dump(),
                     desk,      deskCsrf,
                     "10.0.0.7"};
    EXPECT_EQ(codeOf(console.api.handle(wrong)), "wrong-current-password");
    WebRequest change = wrong;
    change.body = json{{"current", kPassword}, {"password", "a new password"}}.dump();
    const WebResponse changed = console.api.handle(change);
    ASSERT_EQ(changed.status, 200) << changed.text();
    std::string renewed;
    for (const auto& [name, value] : changed.headers)
        if (name == "Set-Cookie")
            renewed = value.substr(0, value.find(';'));
    const std::string renewedCsrf = json::parse(changed.text())["csrf"];
    EXPECT_EQ(console.api.handle({"POST", "/api/stop", {}, {}, renewed, renewedCsrf, "10.0.0.7"}).status,
              200);
    const WebResponse other = console.api.handle({"POST", "/api/stop", {}, {}, phone, phoneCsrf, "10.0.0.7"});
    EXPECT_EQ(other.status, 401);
    EXPECT_EQ(codeOf(other), "account-changed");
}

} // namespace
