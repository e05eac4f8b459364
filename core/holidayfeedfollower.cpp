#include "core/holidayfeedfollower.h"

#include "core/clock.h"
#include "core/holidayfeeds.h"

#include <cstdio>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ringvale {

struct HolidayFeedFollower::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
};

HolidayFeedFollower::HolidayFeedFollower(std::filesystem::path programDir, Fetch fetch, Post post,
                                         BellLog& log, const Clock& clock,
                                         std::shared_ptr<std::mutex> calendarWrites)
    : m_programDir(std::move(programDir)), m_fetch(std::move(fetch)), m_post(std::move(post)), m_log(log),
      m_clock(clock), m_calendarWrites(std::move(calendarWrites)), m_shared(std::make_shared<Shared>()) {}

HolidayFeedFollower::~HolidayFeedFollower() {
    waitForBackground(std::chrono::seconds(2));
}

void HolidayFeedFollower::follow() {
    const int day = static_cast<int>(localMinuteNumber(localTimeAt(m_clock.now())) / 1440);
    if (day == m_day)
        return;
    m_day = day;
    refreshNow();
}

void HolidayFeedFollower::refreshNow() {
    std::vector<std::string> urls;
    for (const HolidayFeed& feed : readFeeds(m_programDir))
        urls.push_back(feed.url);
    if (urls.empty() || !m_fetch)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->running)
            return;
        m_shared->running = true;
    }
    // Fetched, read and applied here; only the log lines go to the engine's thread, and only
    // while this follower still exists (it is made and destroyed on that thread too).
    std::weak_ptr<Shared> alive = m_shared;
    const std::string now = localTimeText(localTimeAt(m_clock.now()));
    std::thread([this, urls = std::move(urls), fetch = m_fetch, post = m_post, shared = m_shared, alive,
                 programDir = m_programDir, writes = m_calendarWrites, now] {
        std::vector<std::string> said;
        for (const std::string& url : urls) {
            const FeedFetch result = fetch(url);
            const std::string label = "holiday feed " + feedLabel(url);
            std::lock_guard lock(*writes);
            if (!result.ok) {
                said.push_back(label + ": " + result.error + "; the days it brought are kept");
                if (!noteFeedProblem(programDir, url, result.error))
                    said.push_back(label + ": its record could not be written");
                continue;
            }
            const HolidayImport applied =
                applyFeed(programDir, url, result.body, now, FeedSubscription::MustExist);
            if (!applied.error.empty()) {
                said.push_back(label + ": not applied: " + applied.error);
                if (!noteFeedProblem(programDir, url, applied.error))
                    said.push_back(label + ": its record could not be written");
                continue;
            }
            std::string line = label + ": " + std::to_string(applied.addedNoBells) + " days without bells, " +
                               std::to_string(applied.addedMakeup) + " makeup school days (" +
                               applied.summary() + ")";
            if (const std::string leftOut = applied.leftOut(); !leftOut.empty())
                line += "; left out: " + leftOut;
            constexpr std::size_t kAsideSaid = 5; // the log line stays one line
            for (std::size_t i = 0; i < applied.leftAside.size() && i < kAsideSaid; ++i)
                line += "; left aside: " + applied.leftAside[i];
            if (applied.leftAside.size() > kAsideSaid)
                line += "; and " + std::to_string(applied.leftAside.size() - kAsideSaid) + " more left aside";
            said.push_back(std::move(line));
        }
        post([this, alive, said = std::move(said)] {
            if (!alive.lock())
                return;
            for (const std::string& line : said)
                m_log.record(systemEntry(line));
        });
        std::lock_guard lock(shared->mutex);
        shared->running = false;
        shared->ended.notify_all();
    }).detach();
}

bool HolidayFeedFollower::waitForBackground(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_shared->mutex);
    return m_shared->ended.wait_for(lock, timeout, [this] { return !m_shared->running; });
}

} // namespace ringvale
