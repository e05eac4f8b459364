#include "campus/campusaddress.h"
#include "campus/campusmessages.h"
#include "campus/campustopics.h"

#include <gtest/gtest.h>

namespace ringvale {
namespace {

TEST(CampusAddress, ReadsEveryFormAndRefusesWhatCouldEscapeItsCampus) {
    struct Case {
        const char* text;
        bool ok;
        bool tls = false;
        const char* user = "";
        const char* password = "";
        const char* host = "";
        int port = 0;
        const char* campus = "";
    };
    const Case cases[] = {
        {"mqtt://office:s3cret@broker.school:1884/north", true, false, "office", "s3cret", "broker.school",
         1884, "north"},
        {"mqtts://b1:p%40ss%3Aword@10.0.0.2/north-2", true, true, "b1", "p@ss:word", "10.0.0.2", 0,
         "north-2"},
        {"mqtt://127.0.0.1/open_campus", true, false, "", "", "127.0.0.1", 0, "open_campus"},
        {"mqtt://u:p@[::1]:1883/c", true, false, "u", "p", "::1", 1883, "c"},
        {"http://broker/north", false},
        {"mqtt://broker", false},
        {"mqtt://broker/", false},
        {"mqtt://broker/north/#", false},
        {"mqtt://broker/a+b", false},
        {"mqtt://broker:0/north", false},
        {"mqtt://broker:99999/north", false},
        {"mqtt://broker:12x/north", false},
        {"mqtt://u:%4@broker/north", false},
        {"mqtt://u:p@/north", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CampusAddressParse parsed = parseCampusAddress(c.text);
        ASSERT_EQ(parsed.address.has_value(), c.ok) << parsed.error;
        if (!c.ok) {
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        const CampusAddress& a = *parsed.address;
        EXPECT_EQ(a.tls, c.tls);
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.password, c.password);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.campus, c.campus);
        EXPECT_EQ(parseCampusAddress(campusAddressText(a)).address, a);
        EXPECT_EQ(campusAddressText(a, false).find(a.password.empty() ? "\x01" : a.password),
                  std::string::npos);
    }
    EXPECT_EQ(parseCampusAddress("mqtts://h/c").address->portOrDefault(), 8883);
}

TEST(CampusMessages, AFileMessageThatIsCutShortDamagedOrForeignIsRefused) {
    const std::string bytes = std::string("*{a.mp3;1;\0;}\r\n", 15);
    const std::string good = encodeFile(bytes);
    std::string why;
    EXPECT_EQ(decodeFile(good, why), FileContent(bytes));
    EXPECT_EQ(decodeFile(encodeFile(std::nullopt), why), std::optional<FileContent>(FileContent{}));

    std::string flipped = good;
    flipped.back() ^= 1;
    const std::string refused[] = {
        good.substr(0, good.size() - 1), good + "x",        flipped, "junk", "ringvale-file 3 abc\nabc",
        encodeFile(std::nullopt) + "x",  encodeSelected(3),
    };
    for (const std::string& payload : refused) {
        SCOPED_TRACE(payload);
        why.clear();
        EXPECT_FALSE(decodeFile(payload, why).has_value());
        EXPECT_FALSE(why.empty());
    }
}

TEST(CampusMessages, CommandsIndexesAndStatusesRoundTripAndRefuseDamage) {
    std::string why;
    const CampusCommand alarm{CampusCommand::Kind::Alarm, -1, "D:\\音乐\\警报.mp3", 1796858127123};
    EXPECT_EQ(decodeCommand(encodeCommand(alarm), why), alarm);
    for (const char* bad : {"ringvale-command ring 1 5\nx", "ringvale-command play one 5\nx",
                            "ringvale-command play 1 5\na\nb", "ringvale-command play 1\nx"})
        EXPECT_FALSE(decodeCommand(bad, why).has_value()) << bad;

    const std::string hash(64, 'a');
    const MusicIndex index{{hash + ".mp3", "C:\\铃声\\上课.MP3"}, {hash + ".bin", "/x/noext"}};
    EXPECT_EQ(decodeMusicIndex(encodeMusicIndex(index), why), index);
    EXPECT_FALSE(decodeMusicIndex("ringvale-music-index\n../evil.mp3\t/x\n", why).has_value());
    EXPECT_EQ(musicFileName(hash, "C:\\a\\B.Mp3"), hash + ".mp3");
    EXPECT_EQ(musicFileName(hash, "/dir.d/noext"), hash + ".bin");
    EXPECT_FALSE(isMusicFileName(hash + ".mp3/../x"));

    BuildingStatus status{true, "1.0.0", -12, "08:00:00 春季作息表 row 1 a.mp3", "rang: onset 4 ms", 99};
    EXPECT_EQ(decodeStatus(encodeStatus(status), why), status);
    EXPECT_FALSE(decodeStatus("ringvale-status\nversion=1\n", why).has_value());
    EXPECT_FALSE(decodeSelected("ringvale-selected 17\n", why).has_value());
    EXPECT_EQ(decodeSelected(encodeSelected(16), why), 16);
}

TEST(CampusTopics, EveryTopicIsReadBackAsWhatItNames) {
    const CampusTopics topics("north");
    using Kind = CampusTopics::Kind;
    EXPECT_EQ(topics.parse(topics.timetable(7)).kind, Kind::Timetable);
    EXPECT_EQ(topics.parse(topics.timetable(7)).index, 7);
    EXPECT_EQ(topics.parse(topics.rainFlags(16)).kind, Kind::RainFlags);
    EXPECT_EQ(topics.parse(topics.status("b1")).name, "b1");
    EXPECT_EQ(topics.parse(topics.music("x.mp3")).name, "x.mp3");
    EXPECT_EQ(topics.parse("ringvale/north/timetable/17").kind, Kind::Unknown);
    EXPECT_EQ(topics.parse("ringvale/south/calendar").kind, Kind::Unknown);
    EXPECT_EQ(topics.parse(topics.calendar()).kind, Kind::Calendar);
}

} // namespace
} // namespace ringvale
