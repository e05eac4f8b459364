#include "web/dayoutcomes.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ringvale {

struct DayOutcomes::Shared {
    std::mutex mutex;
    std::condition_variable read;
    LogDay day{0, 0, 0};
    bool reading = false, wasRead = false;
    Outcomes fromFile; // what the day's file said when it was read
    Outcomes recent;   // what was recorded since this day began here
    Outcomes merged;   // both, the recent winning
};

namespace {

bool outcomeOf(const BellEntry& entry) {
    return !entry.due.empty() && entry.event != BellEvent::System;
}

void resetTo(auto& shared, const LogDay& day) {
    shared.day = day;
    shared.wasRead = false;
    shared.fromFile.clear();
    shared.recent.clear();
    shared.merged.clear();
}

} // namespace

DayOutcomes::DayOutcomes(std::filesystem::path programDir)
    : m_programDir(std::move(programDir)), m_shared(std::make_shared<Shared>()) {}

void DayOutcomes::recorded(const BellEntry& entry) {
    if (!outcomeOf(entry))
        return;
    const LogDay day{entry.at.year, entry.at.month, entry.at.day};
    std::lock_guard lock(m_shared->mutex);
    if (!(day == m_shared->day))
        resetTo(*m_shared, day);
    const std::string event(bellEventName(entry.event));
    m_shared->recent[{entry.due, entry.file}] = event;
    m_shared->merged[{entry.due, entry.file}] = event;
}

void DayOutcomes::use(const LogDay& day, const std::function<void(const Outcomes&)>& use) {
    std::lock_guard lock(m_shared->mutex);
    Shared& shared = *m_shared;
    if (!(day == shared.day))
        resetTo(shared, day);
    if (!shared.wasRead && !shared.reading) {
        shared.reading = true;
        std::thread([shared = m_shared, programDir = m_programDir, day] {
            Outcomes found;
            BellDayFiles(programDir).visitDay(day, [&found](BellEntry&& entry) {
                if (outcomeOf(entry))
                    found[{entry.due, entry.file}] = std::string(bellEventName(entry.event));
            });
            std::lock_guard lock(shared->mutex);
            shared->reading = false;
            if (day == shared->day) {
                shared->wasRead = true;
                shared->fromFile = std::move(found);
                shared->merged = shared->fromFile;
                for (const auto& [key, event] : shared->recent)
                    shared->merged[key] = event;
            }
            shared->read.notify_all();
        }).detach();
    }
    use(shared.merged);
}

bool DayOutcomes::waitForRead(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_shared->mutex);
    return m_shared->read.wait_for(lock, timeout, [this] { return !m_shared->reading; });
}

} // namespace ringvale
