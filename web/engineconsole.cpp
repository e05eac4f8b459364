#include "web/engineconsole.h"

#include "core/appconfig.h"
#include "core/calendarfile.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/filestore.h"
#include "core/gbktext.h"
#include "core/holidayfeeds.h"
#include "core/lockdown.h"
#include "core/nextrule.h"
#include "core/raingate.h"
#include "core/rulesound.h"
#include "core/timetable.h"
#include "core/timetableloader.h"
#include "editing/editorstate.h"
#include "editing/ruleeditor.h"
#include "editing/ruleeditorview.h"
#include "editing/timetablecommands.h"
#include "media/playcommands.h"
#include "service/headlessviews.h"
#include "web/consolereads.h"

#include <map>

namespace ringvale {

namespace {

using nlohmann::json;

std::string who(const std::string& user) {
    return "web " + user;
}

std::string timeText(const LocalTime& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

// What the editor's dialogs would have said, kept for the answer instead (GBK).
class KeptDialogs final : public Dialogs {
public:
    void showError(std::string_view text) override { said = text; }
    bool askYesNo(std::string_view, std::string_view) override { return true; }
    void showMessage(std::string_view text, std::string_view, bool) override { said = text; }
    std::optional<std::string> chooseFileToOpen(std::string_view) override { return std::nullopt; }
    std::optional<std::string> chooseFileToSave(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::string said;
};

// The rule editor's window for a console edit: it holds the fields the request gave.
class GivenFields final : public RuleEditorView {
public:
    explicit GivenFields(RuleFields fields) : m_fields(std::move(fields)) {}
    RuleFields fields() const override { return m_fields; }
    void setFields(const RuleFields&) override {} // the request's fields stand
    void clearPathAndTimes() override {}
    void focusFirstTime() override {}

private:
    RuleFields m_fields;
};

} // namespace

EngineConsole::EngineConsole(EngineParts parts)
    : m_parts(std::move(parts)), m_outcomes(m_parts.programDir),
      m_programDirGbk(fromFileName(m_parts.programDir)) {}

int EngineConsole::currentIndex() const {
    for (int index = 0; index < kTimetableCount; ++index)
        if (timetablePath(m_programDirGbk, index) == m_parts.bells.state.timetablePath)
            return index;
    return 0;
}

void EngineConsole::stateChanged() {
    if (m_events)
        m_events->publish("state", "{}");
}

void EngineConsole::entryRecorded(const BellEntry& entry) {
    m_outcomes.recorded(entry);
    if (entry.event == BellEvent::Rang || entry.event == BellEvent::Played)
        m_playing = entry;
    else if (entry.event == BellEvent::Stopped)
        m_playing.reset();
    if (m_events)
        m_events->publish("entry", logEntryJson(entry).dump(-1, ' ', false, json::error_handler_t::replace));
}

json EngineConsole::state() {
    const ScheduleState& state = m_parts.bells.state;
    const LocalTime now = localTimeAt(m_parts.clock.now());
    const int weekday = state.ringsAsWeekday != 0 ? state.ringsAsWeekday : now.weekday;
    json next = nullptr;
    if (state.running && !state.lockdown && state.noBellReason.empty())
        if (const auto bell = nextBell(state.rules, weekday, now.hour, now.minute, now.second))
            next = {{"time", bell->time}, {"file", utf8FromGbk(displayName(bell->musicPath))}};

    // Today's bells in time order, each with what the log says became of it.
    const LogDay today = logDayOf(now);
    std::vector<std::pair<std::string, json>> bells;
    const auto day = static_cast<std::size_t>(weekday - 1);
    m_outcomes.use(today, [&](const DayOutcomes::Outcomes& outcome) {
        for (const PlayRule& rule : state.rules) {
            if (rule.musicPath.empty() || day >= rule.days.size() || rule.days[day] != 1)
                continue;
            for (const std::string& slot : rule.times) {
                if (slot.empty())
                    continue;
                json bell = {{"time", slot}, {"file", utf8FromGbk(displayName(rule.musicPath))}};
                if (const auto found = outcome.find({slot, utf8FromGbk(rule.musicPath)});
                    found != outcome.end())
                    bell["event"] = found->second;
                bells.emplace_back(slot, std::move(bell));
            }
        }
    });
    std::stable_sort(bells.begin(), bells.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    json bellList = json::array();
    for (auto& bell : bells)
        bellList.push_back(std::move(bell.second));

    // What sounds now: the last bell or play, while the output still sounds it (an output that
    // cannot tell keeps it until a stop).
    if (m_playing && m_parts.commands.playback.sounding() == false &&
        m_parts.bells.playback.sounding() == false)
        m_playing.reset();
    json playing = nullptr;
    if (m_playing) {
        const std::string& detail = m_playing->detail;
        const std::string kind = m_playing->event == BellEvent::Rang           ? "bell"
                                 : detail.find(": alarm") != std::string::npos ? "alarm"
                                                                               : "play";
        // "web NAME: …" says who started it from the console; the window's own acts say no name.
        std::string by;
        if (detail.starts_with("web ") && detail.find(':') != std::string::npos)
            by = detail.substr(4, detail.find(':') - 4);
        playing = {{"file", m_playing->file},
                   {"since", timeText(m_playing->at)},
                   {"due", m_playing->due},
                   {"kind", kind},
                   {"by", by.empty() ? json(nullptr) : json(by)}};
    }
    const int index = currentIndex();
    json campus = "none";
    if (m_parts.campus)
        campus = m_parts.campus->role() == CampusRole::Office ? "office" : "building";
    return {{"running", state.running},
            {"timetable", {{"index", index}, {"name", utf8FromGbk(timetableName(index))}}},
            {"playing", playing},
            {"next", next},
            {"today",
             {{"date", logDayText(today)},
              {"noBells", state.noBellReason.empty() ? json(nullptr) : json(utf8FromGbk(state.noBellReason))},
              {"ringsAs", state.ringsAsWeekday == 0 ? json(nullptr)
                                                    : json(utf8FromGbk(weekdayText(state.ringsAsWeekday)))}}},
            {"bells", bellList},
            {"lockdown", {{"on", state.lockdown}, {"setBy", state.lockdownSetBy}}},
            {"campus", campus}};
}

ConsoleAnswer EngineConsole::editRule(int index, std::optional<int> row,
                                      const std::optional<RuleFields>& fields, const std::string& user) {
    if (index < 0 || index >= kTimetableCount)
        return ConsoleAnswer::error(404, "no-timetable", "a timetable is numbered 0 to 16");
    // The timetable shown is edited in place, so the window and the clock follow at once; any
    // other through a state of its own, as the editor would after switching to it.
    const bool shown = index == currentIndex();
    ScheduleState otherState;
    HeadlessViews otherViews;
    NoBellLog quiet;
    ScheduleContext other{otherState, otherViews, otherViews, m_parts.bells.playback, quiet};
    ScheduleContext& context = shown ? m_parts.bells : other;
    if (!shown) {
        otherState.timetablePath = timetablePath(m_programDirGbk, index);
        loadTimetable(other);
    }
    if (context.state.timetableUnreadable)
        return ConsoleAnswer::error(500, "timetable-unreadable",
                                    "the timetable file cannot be read; nothing was written");
    const auto ruleRow = row.value_or(0);
    if (row && (ruleRow < 1 || static_cast<std::size_t>(ruleRow) >= context.state.rules.size() ||
                context.state.rules[static_cast<std::size_t>(ruleRow)].musicPath.empty()))
        return ConsoleAnswer::error(404, "no-rule",
                                    "no rule " + std::to_string(ruleRow) + " in this timetable");

    KeptDialogs dialogs;
    bool done = false;
    std::string what;
    if (!fields) {
        done = deleteRuleRow(context, dialogs, ruleRow);
        what = "rule " + std::to_string(ruleRow) + " deleted";
    } else {
        EditorState editor;
        editor.mode = row ? EditorState::Mode::Modify : EditorState::Mode::Add;
        RuleEditor editing(context, editor, dialogs);
        GivenFields view(*fields);
        editing.init(view, ruleRow);
        done = editing.save(view);
        what = row ? "rule " + std::to_string(ruleRow) + " modified" : "rule added";
    }
    if (!done)
        return ConsoleAnswer::error(dialogs.said.empty() ? 409 : 400,
                                    dialogs.said.empty() ? "rule-changed" : "rule-refused",
                                    dialogs.said.empty() ? "the rule changed meanwhile; nothing was written"
                                                         : utf8FromGbk(dialogs.said));
    m_parts.bells.log.record(
        systemEntry(who(user) + ": " + what + " in " + utf8FromGbk(timetableName(index))));
    stateChanged();
    return ConsoleAnswer::ok();
}

void EngineConsole::note(const std::string& user, const std::string& what) {
    m_parts.bells.log.record(systemEntry(who(user) + ": " + what));
    stateChanged();
}

json EngineConsole::campus() {
    json buildings = json::array();
    if (!m_parts.campus)
        return {{"role", "none"}, {"connected", false}, {"buildings", buildings}};
    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_parts.clock.now().time_since_epoch()).count();
    for (const CampusNode::Building& building : m_parts.campus->buildings())
        buildings.push_back(
            {{"name", building.user},
             {"online", isOnlineAt(building.status, nowMs, kSilentBuildingMs)},
             {"clockOffsetMs", building.status.offsetMs ? json(*building.status.offsetMs) : json()},
             {"lastBell", building.status.lastBell},
             {"lastResult", building.status.lastResult}});
    return {{"role", m_parts.campus->role() == CampusRole::Office ? "office" : "building"},
            {"connected", true},
            {"buildings", buildings}};
}

ConsoleAnswer EngineConsole::run(bool on, const std::string& user) {
    ScheduleContext& context = m_parts.bells;
    if (on && context.state.rules.size() <= 1)
        return ConsoleAnswer::error(409, "no-rules-to-run", "the timetable has no rules to run");
    context.state.running = on;
    context.status.setRunningShown(on);
    context.status.setStatusText(runningStateText(on));
    context.state.nextRuleValid = false;
    context.log.record(systemEntry(who(user) + ": " + (on ? "system running" : "system stopped")));
    stateChanged();
    return ConsoleAnswer::ok();
}

ConsoleAnswer EngineConsole::play(const std::string& file, const std::string& user) {
    playFileNow(m_parts.commands, gbkFromUtf8(file), 1, who(user) + ": play now");
    stateChanged();
    return ConsoleAnswer::ok();
}

ConsoleAnswer EngineConsole::stop(const std::string& user) {
    stopPlaying(m_parts.commands, who(user) + ": stop");
    stateChanged();
    return ConsoleAnswer::ok();
}

ConsoleAnswer EngineConsole::alarm(const std::string& file, const std::string& user) {
    if (m_parts.campus && m_parts.campus->role() == CampusRole::Office) {
        m_parts.bells.log.record(systemEntry(who(user) + ": alarm in every building: " + file));
        m_parts.campus->soundAlarm(gbkFromUtf8(file));
    } else {
        playFileNow(m_parts.commands, gbkFromUtf8(file), -1, who(user) + ": alarm");
    }
    stateChanged();
    return ConsoleAnswer::ok();
}

ConsoleAnswer EngineConsole::lockdown(bool on, const std::string& user) {
    const bool kept = setLockdown(m_parts.bells, m_parts.programDir, on, who(user), m_parts.clock);
    stateChanged();
    if (!kept)
        return ConsoleAnswer::error(500, "lockdown-not-kept",
                                    "set, but it could not be kept on disk: a restart would forget it");
    return ConsoleAnswer::ok();
}

} // namespace ringvale
