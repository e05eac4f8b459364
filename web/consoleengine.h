#pragma once

// What the web console asks of the engine. Every call runs on the engine's own thread (the
// console's server hands it over and waits), so a command from the console is the same
// procedure, on the same state, as the same command from the window or the service. Each is
// short: what needs a file read is read by the console on its own threads.

#include "core/belldayfiles.h"
#include "editing/rulerecord.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace ringvale {

// An answer: an HTTP status and its JSON body ({"error": WHY, "code": CODE} when the status is not
// 2xx: WHY in English for scripts, CODE a stable word the console's page says in Chinese).
struct ConsoleAnswer {
    int status = 200;
    nlohmann::json body = nlohmann::json::object();

    static ConsoleAnswer ok(nlohmann::json body = {{"ok", true}}) { return {200, std::move(body)}; }
    static ConsoleAnswer error(int status, const std::string& code, const std::string& why) {
        return {status, {{"error", why}, {"code", code}}};
    }
};

class ConsoleEngine {
public:
    virtual ~ConsoleEngine() = default;

    // running, timetable, playing, next, today, lockdown, campus (see the API document), from
    // what the engine holds in memory: no file is read.
    virtual nlohmann::json state() = 0;
    // The timetable shown (0 … 16).
    virtual int currentTimetable() = 0;
    // Adds (no row), modifies (row and fields) or deletes (row, no fields) a rule of timetable
    // `index` through the rule editor's own procedures. {"ok": true} or why not.
    virtual ConsoleAnswer editRule(int index, std::optional<int> row, const std::optional<RuleFields>& fields,
                                   const std::string& user) = 0;
    // Something the user did that the console did itself (a calendar edit): logged as theirs.
    virtual void note(const std::string& user, const std::string& what) = 0;
    virtual nlohmann::json campus() = 0;

    virtual ConsoleAnswer run(bool on, const std::string& user) = 0;
    virtual ConsoleAnswer play(const std::string& file, const std::string& user) = 0;
    virtual ConsoleAnswer stop(const std::string& user) = 0;
    virtual ConsoleAnswer alarm(const std::string& file, const std::string& user) = 0;
    virtual ConsoleAnswer lockdown(bool on, const std::string& user) = 0;
};

} // namespace ringvale
