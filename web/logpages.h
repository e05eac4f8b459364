#pragma once

// The console's pages of the bell log: the newest entries of a day, kept between requests so
// that each request reads only what was written since the last one. A day's file of tens of MiB
// is read once; after that a request costs what the log grew by. One reader at a time.

#include "core/belldayfiles.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace ringvale {

class LogPages {
public:
    static constexpr std::size_t kEntriesShown = 5000; // the newest of a day
    static constexpr std::size_t kDaysKept = 3;

    explicit LogPages(std::filesystem::path programDir);

    // The JSON {date, entries}, oldest first, shared by every answer until the log grows; none
    // when another read did not end within `wait`.
    std::shared_ptr<const std::string> page(const LogDay& day, std::chrono::milliseconds wait);

private:
    struct Day {
        std::uint64_t offset = 0;
        std::deque<BellEntry> newest;
        std::shared_ptr<const std::string> body; // the page as it was last sent, at `offset`
        std::uint64_t used = 0;                  // when it was last asked for
    };

    BellDayFiles m_files;
    std::timed_mutex m_mutex;
    std::map<int, Day> m_days; // by day number
    std::uint64_t m_requests = 0;
};

} // namespace ringvale
