#include "core/codepage.h"
#include "core/filestore.h"
#include "core/lockdown.h"
#include "fakes.h"
#include "tempdir.h"

#include <gtest/gtest.h>

using namespace ringvale;
using namespace ringvale::testing;

namespace {

// 停铃.INI as an operator might save it by hand: lockdown follows what it says, and a file it
// cannot understand is said in the log and leaves lockdown as it was.
TEST(LockdownFile, HandSavedFilesAreReadOrSaidNeverIgnored) {
    struct Case {
        const char* name;
        std::string bytes;
        bool lockdownBefore;
        bool lockdownAfter;
        const char* logged; // part of the system entry; empty: nothing said but the change
    };
    const std::string gbk = gbkFromUtf8("[停铃]\r\n开启=1\r\n设置=window 2026-12-10 08:00:00\r\n");
    const Case cases[] = {
        {"GBK", gbk, false, true, "lockdown holds, set by window 2026-12-10 08:00:00"},
        {"UTF-8", "[停铃]\n开启=1\n设置=window 2026-12-10 08:00:00\n", false, true, "saved as UTF-8"},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF[停铃]\r\n开启=1\r\n", false, true, "saved as UTF-8"},
        {"lifted", gbkFromUtf8("[停铃]\r\n开启=0\r\n"), true, false, "lockdown lifted"},
        {"a value that is no flag", gbkFromUtf8("[停铃]\r\n开启=是\r\n"), true, true, "neither 1 nor 0"},
        {"another section", "[lockdown]\r\non=1\r\n", true, true, "holds no [停铃]"},
    };
    for (const Case& c : cases) {
        TempDir home;
        FakeSchedule schedule;
        schedule.state.lockdown = c.lockdownBefore;
        ASSERT_TRUE(writeFileAtomic(lockdownPath(home.path()), c.bytes));
        followLockdownFile(schedule.context, home.path(), schedule.state.lockdownStamp);
        EXPECT_EQ(schedule.state.lockdown, c.lockdownAfter) << c.name;
        bool said = false;
        for (const BellEntry& entry : schedule.log.entries)
            said = said || entry.detail.find(c.logged) != std::string::npos;
        EXPECT_TRUE(said) << c.name;
    }
}

} // namespace
