#include "core/lockdown.h"

#include "core/codepage.h"
#include "core/filestore.h"
#include "core/gbktext.h"
#include "core/profilefile.h"

#include <cstdio>

namespace ringvale {

namespace {
constexpr std::size_t kLockdownFileLimit = 64 * 1024;
RINGVALE_GBK_TEXT(section, "停铃")
RINGVALE_GBK_TEXT(onKey, "开启")
RINGVALE_GBK_TEXT(setByKey, "设置")
} // namespace

RINGVALE_GBK_TEXT(lockdownLabel, "全校停铃中：定时铃声都不响")

std::filesystem::path lockdownPath(const std::filesystem::path& programDir) {
    return programDir / std::filesystem::u8path(kLockdownFileName);
}

LockdownFileRead readLockdownFile(const std::filesystem::path& programDir) {
    LockdownFileRead out;
    bool utf8 = false;
    const FileRead file = readProfileFile(lockdownPath(programDir), kLockdownFileLimit, &utf8);
    const std::string name = lockdownPath(programDir).string();
    if (file.status == FileRead::Status::Missing)
        return out;
    if (!file.ok()) {
        out.understood = false;
        out.problem = name + " cannot be read (or is larger than 64 KiB): lockdown stays as it was";
        return out;
    }
    const std::string on = textTrim(readProfileValue(file.bytes, section(), onKey()));
    out.lockdown = {on == "1", utf8FromGbk(readProfileValue(file.bytes, section(), setByKey()))};
    if (on != "1" && on != "0" && !on.empty()) {
        out.understood = false;
        out.problem = name + ": 开启=" + utf8FromGbk(on) + " is neither 1 nor 0: lockdown stays as it was";
    } else if (on.empty() && !textTrim(file.bytes).empty()) {
        out.understood = false;
        out.problem = name + " holds no [停铃] 开启=1 or 0: lockdown stays as it was";
    } else if (utf8) {
        out.problem = name + " was saved as UTF-8 instead of GBK; it is read all the same";
    }
    return out;
}

Lockdown readLockdown(const std::filesystem::path& programDir) {
    return readLockdownFile(programDir).lockdown;
}

bool writeLockdown(const std::filesystem::path& programDir, const Lockdown& lockdown) {
    std::string text = withProfileValue({}, section(), onKey(), lockdown.on ? "1" : "0");
    text = withProfileValue(text, section(), setByKey(), gbkFromUtf8(lockdown.setBy));
    return writeFileAtomic(lockdownPath(programDir), text);
}

void followLockdownFile(ScheduleContext& context, const std::filesystem::path& programDir, FileStamp& stamp) {
    const FileStamp now = fileStampOf(lockdownPath(programDir));
    if (now == stamp)
        return;
    stamp = now;
    const LockdownFileRead read = readLockdownFile(programDir);
    if (!read.problem.empty())
        context.log.record(systemEntry(read.problem));
    if (!read.understood)
        return;
    const Lockdown& saved = read.lockdown;
    ScheduleState& state = context.state;
    if (saved.on == state.lockdown && (!saved.on || saved.setBy == state.lockdownSetBy))
        return;
    state.lockdown = saved.on;
    state.lockdownSetBy = saved.on ? saved.setBy : std::string();
    state.nextRuleValid = false;
    if (saved.on)
        context.playback.cancelPrepared(); // a bell about to ring stays silent too
    context.log.record(systemEntry(saved.on ? "lockdown holds, set by " + saved.setBy
                                            : std::string("lockdown lifted: the bells ring again")));
}

bool setLockdown(ScheduleContext& context, const std::filesystem::path& programDir, bool on,
                 const std::string& by, const Clock& clock) {
    const std::string stamp = localTimeText(localTimeAt(clock.now()));
    ScheduleState& state = context.state;
    state.lockdown = on;
    state.lockdownSetBy = on ? by + " " + stamp : std::string();
    state.nextRuleValid = false;
    if (on)
        context.playback.cancelPrepared(); // a bell about to ring stays silent too
    context.log.record(systemEntry(
        by + ": " +
        (on ? "lockdown set: every scheduled bell is silenced" : "lockdown lifted: the bells ring again")));
    if (writeLockdown(programDir, {on, state.lockdownSetBy}))
        return true;
    context.log.record(systemEntry("the lockdown could not be kept in " + lockdownPath(programDir).string() +
                                   ": a restart would forget it"));
    return false;
}

} // namespace ringvale
