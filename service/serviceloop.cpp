#include "service/serviceloop.h"

#include <ctime>

namespace ringvale {

namespace {

std::int64_t threadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// One step on the thread: how long it held it.
class Step {
public:
    void end(ServiceLoop::Held& longest) const {
        const std::int64_t wall =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_wall)
                .count();
        const std::int64_t cpu = threadCpuUs() - m_cpu;
        if (wall > longest.wallUs.load())
            longest.wallUs.store(wall);
        if (cpu > longest.cpuUs.load()) {
            longest.cpuUs.store(cpu);
            longest.cpuAtMs.store(m_at);
        }
    }

private:
    std::chrono::steady_clock::time_point m_wall = std::chrono::steady_clock::now();
    std::int64_t m_cpu = threadCpuUs();
    std::int64_t m_at = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
};

} // namespace

void ServiceLoop::post(Task task) {
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void ServiceLoop::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
}

WallTime ServiceLoop::nextBoundary(WallTime now) {
    const auto period = std::chrono::duration_cast<WallTime::duration>(kPeriod);
    const auto sinceEpoch = now.time_since_epoch();
    return WallTime((sinceEpoch / period + 1) * period);
}

void ServiceLoop::run(const Tick& tick) {
    WallTime due = nextBoundary(std::chrono::system_clock::now());
    while (true) {
        std::deque<Task> tasks;
        {
            std::unique_lock lock(m_mutex);
            const auto wait =
                std::min<std::chrono::nanoseconds>(due - std::chrono::system_clock::now(), kPeriod);
            m_wake.wait_for(lock, wait, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping)
                return;
            tasks.swap(m_tasks);
        }
        for (Task& task : tasks) {
            const Step step;
            task();
            step.end(m_longestTask);
        }
        const WallTime now = std::chrono::system_clock::now();
        if (now >= due) {
            const Step step;
            tick(due);
            step.end(m_longestTick);
            due = nextBoundary(now);
        } else if (due - now > kPeriod) {
            due = nextBoundary(now); // the wall clock went back
        }
    }
}

} // namespace ringvale
