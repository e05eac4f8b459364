#pragma once

// What became of today's bells, kept in memory as the log records them, so that the console's
// state is answered without reading the day's log (which may be tens of MiB) on any request.
// What happened earlier in the day, before a start, is read from the day's file once, on a
// thread of its own. Thread-safe.

#include "core/belldayfiles.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace ringvale {

class DayOutcomes {
public:
    using Key = std::pair<std::string, std::string>; // due time, music file (UTF-8)
    using Outcomes = std::map<Key, std::string>;     // -> the last event's name

    explicit DayOutcomes(std::filesystem::path programDir);

    // Every log entry, as it is recorded.
    void recorded(const BellEntry& entry);
    // Hands the day's outcomes to `use` (under the lock: keep it short). The first call for a day
    // starts reading its file; until it is read, what was recorded since is there.
    void use(const LogDay& day, const std::function<void(const Outcomes&)>& use);
    // Waits up to `timeout` for a read of the day's file to end (tests).
    bool waitForRead(std::chrono::milliseconds timeout);

private:
    struct Shared;
    std::filesystem::path m_programDir;
    std::shared_ptr<Shared> m_shared;
};

} // namespace ringvale
