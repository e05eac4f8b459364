#pragma once

#include "core/clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace ringvale {

// The service's one engine thread: runs the half-second tick at each wall-clock half second and,
// between ticks, the tasks other threads post (a player's report, a message from the office).
// It waits on the monotonic clock, each wait at most a period, so a step of the wall clock is
// followed at the next tick.
class ServiceLoop {
public:
    using Task = std::function<void()>;
    using Tick = std::function<void(WallTime due)>;
    static constexpr std::chrono::milliseconds kPeriod{500};

    // From any thread.
    void post(Task task);
    void stop();

    // Until stop(): ticks and tasks, in order, on the calling thread.
    void run(const Tick& tick);

    // The next multiple of the period after `now`.
    static WallTime nextBoundary(WallTime now);

    // The longest a posted task and a tick have held the thread so far: by the wall clock (what
    // the bells wait, the machine's other work included) and by the thread's own CPU time (the
    // work the step itself did).
    struct Held {
        std::atomic<std::int64_t> wallUs = 0;
        std::atomic<std::int64_t> cpuUs = 0;
        std::atomic<std::int64_t> cpuAtMs = 0; // when the step of the most CPU started (Unix ms)
    };
    const Held& longestTask() const { return m_longestTask; }
    const Held& longestTick() const { return m_longestTick; }

private:
    Held m_longestTask;
    Held m_longestTick;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
};

} // namespace ringvale
