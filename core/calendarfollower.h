#pragma once

#include "core/appconfig.h"
#include "core/belllog.h"
#include "core/calendarfile.h"
#include "core/clock.h"
#include "core/schedulestate.h"
#include "core/schoolcalendar.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ringvale {

// Makes today's timetable and no-bell state what 校历.INI says: at start, at each local midnight
// and whenever the file changes. A switch by hand holds until the next of those.
class CalendarFollower {
public:
    using SwitchTimetable = std::function<void(int index)>; // switches and logs the switch
    // Runs a job on another thread (none: the file is read where follow() is called).
    using Background = std::function<void(std::function<void()> job)>;

    CalendarFollower(const std::filesystem::path& programDir, ScheduleState& state, const AppConfig& config,
                     BellLog& log, const Clock& clock, SwitchTimetable switchTimetable);

    // From now on a changed file is read and understood in the background, and the calendar it
    // holds is taken by the first follow() after: the engine's thread only swaps it in.
    void readInBackground(Background background) { m_background = std::move(background); }
    // Reads the file and applies it now.
    void apply() { apply(m_clock.now()); }
    // Applies it when the day or the file changed since the last time. Called on each tick
    // before the tick rings, with the boundary the tick's timer aimed at, so the first tick of a
    // day already rings (or silences) by that day's plan.
    void follow(WallTime due = {});

private:
    using Stamp = std::optional<std::filesystem::file_time_type>;
    struct Pending; // a read in the background and what it gave

    void apply(WallTime now);
    void take(Stamp stamp, CalendarFile file);
    void applyPlan(WallTime now);
    Stamp fileStamp() const;

    std::filesystem::path m_programDir;
    std::filesystem::path m_path;
    std::string m_problem; // what was last said of the file, so it is said once
    ScheduleState& m_state;
    const AppConfig& m_config;
    BellLog& m_log;
    const Clock& m_clock;
    SwitchTimetable m_switch;
    LogDay m_day;  // the day it was last applied to
    Stamp m_stamp; // of the file read (none: no file)
    SchoolCalendar m_calendar;
    Background m_background;
    std::shared_ptr<Pending> m_pending;
};

} // namespace ringvale
