#include "web/logpages.h"

#include "web/consolereads.h"

#include <algorithm>

namespace ringvale {

LogPages::LogPages(std::filesystem::path programDir) : m_files(std::move(programDir)) {}

std::shared_ptr<const std::string> LogPages::page(const LogDay& day, std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (!lock.try_lock_for(wait))
        return nullptr;
    Day& kept = m_days[logDayNumber(day)];
    kept.used = ++m_requests;
    const auto take = [&kept](BellEntry&& entry) {
        kept.newest.push_back(std::move(entry));
        if (kept.newest.size() > kEntriesShown)
            kept.newest.pop_front();
    };
    const std::uint64_t before = kept.offset;
    std::optional<std::uint64_t> end = m_files.visitDayFrom(day, kept.offset, take);
    if (!end) { // the file was begun anew (or cannot be read now): from its start
        kept = Day{0, {}, {}, kept.used};
        end = m_files.visitDayFrom(day, 0, take);
    }
    kept.offset = end.value_or(0);
    if (!kept.body || kept.offset != before) {
        nlohmann::json entries = nlohmann::json::array();
        for (const BellEntry& entry : kept.newest)
            entries.push_back(logEntryJson(entry));
        kept.body = std::make_shared<const std::string>(
            nlohmann::json{{"date", logDayText(day)}, {"entries", std::move(entries)}}.dump(
                -1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    std::shared_ptr<const std::string> body = kept.body;
    while (m_days.size() > kDaysKept)
        m_days.erase(std::min_element(m_days.begin(), m_days.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        }));
    return body;
}

} // namespace ringvale
