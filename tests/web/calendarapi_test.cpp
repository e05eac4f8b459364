// The school calendar through the console: each change shown first as the days it changes,
// and holiday feeds subscribed and ended in the browser.

#include "consolefixture.h"
#include "core/calendarfile.h"
#include "core/holidayfeeds.h"

#include <gtest/gtest.h>

using namespace ringvale;
using namespace ringvale::testing;

namespace {

std::string logged(const Console& console) {
    std::string all;
    for (const BellEntry& entry : console.schedule.log.entries)
        all += entry.detail + "\n";
    return all;
}

// The console's clock stands on Friday 2027-01-15.
TEST(CalendarApi, AnEditIsPreviewedAsTheDaysItChangesThenWritten) {
    Console console;
    const std::string winter = R"({"section":"noBells","key":"2027-01-18~2027-01-19","value":"寒假")";
    const json preview = console.answer("POST", "/api/calendar", winter + R"(,"preview":true})", "admin");
    EXPECT_EQ(preview["changes"], json::parse(R"([
        {"date":"2027-01-18","before":"selected timetable","after":"no-bells 寒假"},
        {"date":"2027-01-19","before":"selected timetable","after":"no-bells 寒假"}])"));
    EXPECT_FALSE(std::filesystem::exists(calendarFilePath(console.home.path()))) << "a preview wrote";

    // A day already past the eight weeks shown changes nothing that is listed.
    EXPECT_EQ(console.answer("POST", "/api/calendar",
                             R"({"section":"noBells","key":"2027-06-01","value":"儿童节","preview":true})",
                             "admin")["changes"],
              json::array());

    EXPECT_EQ(console.answer("POST", "/api/calendar", winter + "}", "admin")["noBells"][0]["key"],
              "2027-01-18~2027-01-19");
    EXPECT_NE(logged(console).find("web admin: calendar [不打铃] 2027-01-18~2027-01-19=寒假"),
              std::string::npos);
    EXPECT_EQ(console.request("POST", "/api/calendar", winter + "}", "op").status, 403);
}

TEST(CalendarApi, FeedsAreSubscribedPreviewedAndEndedByAdmins) {
    Console console;
    const std::string url = "https://calendar.example.org/school/secret-token.ics";
    console.feeds[url] = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                         "DTSTART;VALUE=DATE:20270208\r\nDTEND;VALUE=DATE:20270210\r\nSUMMARY:春节\r\n"
                         "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const struct {
        const char* body;
        const char* user;
        int status;
        const char* code;
    } refusals[] = {
        {R"({"url":"https://calendar.example.org/school/secret-token.ics"})", "op", 403, "forbidden"},
        {R"({"url":"ftp://calendar.example.org/x.ics"})", "admin", 400, "feed-address"},
        {R"({"url":"https://unreachable.example.org/x.ics"})", "admin", 502, "feed-unreachable"},
    };
    for (const auto& refusal : refusals) {
        const WebResponse response =
            console.request("POST", "/api/calendar/feeds", refusal.body, refusal.user);
        EXPECT_EQ(response.status, refusal.status) << refusal.body;
        EXPECT_EQ(json::parse(response.text())["code"], refusal.code) << refusal.body;
    }

    const json preview =
        console.answer("POST", "/api/calendar/feeds", json{{"url", url}, {"preview", true}}.dump(), "admin");
    EXPECT_EQ(preview["changes"].size(), 2u) << preview.dump();
    EXPECT_TRUE(readFeeds(console.home.path()).empty()) << "a preview subscribed";

    const json calendar = console.answer("POST", "/api/calendar/feeds", json{{"url", url}}.dump(), "admin");
    ASSERT_EQ(calendar["feeds"].size(), 1u) << calendar.dump();
    const json feed = calendar["feeds"][0];
    EXPECT_EQ(feed["address"], "https://calendar.example.org/…") << "the secret path is shown";
    EXPECT_EQ(feed["entries"], 1);
    EXPECT_EQ(calendar["noBells"][0]["key"], "2027-02-08~2027-02-09");
    EXPECT_EQ(logged(console).find("secret-token"), std::string::npos);

    EXPECT_EQ(
        console.request("DELETE", "/api/calendar/feeds/" + feed["id"].get<std::string>(), "", "op").status,
        403);
    EXPECT_EQ(console.request("DELETE", "/api/calendar/feeds/0000000000000000", "", "admin").status, 404);
    const json ended =
        console.answer("DELETE", "/api/calendar/feeds/" + feed["id"].get<std::string>(), "", "admin");
    EXPECT_EQ(ended["feeds"], json::array());
    EXPECT_EQ(ended["noBells"], json::array()) << "the feed's entries stayed";
    EXPECT_NE(logged(console).find("unsubscribed from holidays from https://calendar.example.org"),
              std::string::npos);
}

} // namespace
