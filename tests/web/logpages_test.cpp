#include "core/belldayfiles.h"
#include "core/filestore.h"
#include "tempdir.h"
#include "web/logpages.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ringvale;
using namespace ringvale::testing;

namespace {

BellEntry entryAt(int second, const std::string& detail) {
    BellEntry entry;
    entry.at = {2, 8, 0, second, 2026, 1, 5};
    entry.event = BellEvent::System;
    entry.detail = detail;
    return entry;
}

// A page reads only what the log grew by since the last one, leaves a line still being written
// for later, and starts again when the file was begun anew.
TEST(LogPages, EachPageReadsWhatTheLogGrewBy) {
    TempDir home;
    const LogDay day{2026, 1, 5};
    BellDayFiles files(home.path());
    LogPages pages(home.path());
    const auto details = [&] {
        std::vector<std::string> out;
        const nlohmann::json page = nlohmann::json::parse(*pages.page(day, std::chrono::seconds(1)));
        for (const auto& entry : page["entries"])
            out.push_back(entry["detail"].get<std::string>());
        return out;
    };
    EXPECT_TRUE(details().empty());
    ASSERT_TRUE(files.append(entryAt(1, "one")));
    ASSERT_TRUE(files.append(entryAt(2, "two")));
    EXPECT_EQ(details(), (std::vector<std::string>{"one", "two"}));
    {
        std::ofstream out(files.fileOf(day), std::ios::app | std::ios::binary);
        out << logLine(entryAt(3, "three")) << logLine(entryAt(4, "half")).substr(0, 20);
    }
    EXPECT_EQ(details(), (std::vector<std::string>{"one", "two", "three"}));
    {
        std::ofstream out(files.fileOf(day), std::ios::app | std::ios::binary);
        out << logLine(entryAt(4, "half")).substr(20);
    }
    EXPECT_EQ(details(), (std::vector<std::string>{"one", "two", "three", "half"}));
    ASSERT_TRUE(
        writeFileAtomic(files.fileOf(day), std::string(logHeaderLine()) + logLine(entryAt(5, "anew"))));
    EXPECT_EQ(details(), (std::vector<std::string>{"anew"}));
}

} // namespace
