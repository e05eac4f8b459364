// The music library through the console, and the pages as a browser fetches them.

#include "consolefixture.h"
#include "core/filestore.h"
#include "web/consolepages.h"
#include "web/musicapi.h"

#include <gtest/gtest.h>

using namespace ringvale;
using namespace ringvale::testing;

namespace {

std::string bytesOf(const char* name) {
    return readWholeFile(std::filesystem::path(RINGVALE_TEST_DATA) / name).bytes;
}

TEST(MusicApi, UploadsAreCheckedListedAndKeptWhileARuleRingsThem) {
    Console console;
    const std::string wav = bytesOf("square_a.wav");
    ASSERT_FALSE(wav.empty());
    const struct {
        const char* path;
        std::string body;
        const char* user;
        int status;
    } uploads[] = {
        {"/api/music?name=上课铃.wav", wav, "viewer", 403},
        {"/api/music?name=../上课铃.wav", wav, "op", 400},
        {"/api/music?name=上课铃.exe", wav, "op", 400},
        {"/api/music?name=坏的.mp3", "ID3 but no music at all", "op", 400},
        {"/api/music?name=上课铃.wav", wav, "op", 200},
        {"/api/music?name=上课铃.wav", wav, "op", 409},
        {"/api/music?name=上课铃.wav&replace=1", wav, "op", 200},
    };
    for (const auto& upload : uploads)
        EXPECT_EQ(console.request("POST", upload.path, upload.body, upload.user).status, upload.status)
            << upload.path << " as " << upload.user;
    const std::filesystem::path folder = console.home.path() / std::filesystem::u8path(kMusicFolderName);
    EXPECT_FALSE(std::filesystem::exists(folder / std::filesystem::u8path("坏的.mp3")));

    const json files = json::parse(console.request("GET", "/api/music", "", "viewer").text())["files"];
    ASSERT_EQ(files.size(), 1u) << files.dump();
    EXPECT_NEAR(files[0]["seconds"].get<double>(), 0.1, 0.01); // the fixture lasts 100 ms
    const std::string path = files[0]["path"];
    EXPECT_EQ(console.request("GET", "/api/music/上课铃.wav", "", "viewer").filePath,
              folder / std::filesystem::u8path("上课铃.wav"));

    ASSERT_EQ(console
                  .request("POST", "/api/timetables/0/rules",
                           json{{"file", path}, {"times", {"08:00"}}}.dump(), "admin")
                  .status,
              200);
    const WebResponse used = console.request("DELETE", "/api/music/上课铃.wav", "", "op");
    EXPECT_EQ(used.status, 409);
    EXPECT_EQ(json::parse(used.text())["rules"], json::array({"春季作息表 第 1 条"}));
    ASSERT_EQ(console.request("DELETE", "/api/timetables/0/rules/1", "", "admin").status, 200);
    EXPECT_EQ(console.request("DELETE", "/api/music/上课铃.wav", "", "op").status, 200);
    EXPECT_EQ(json::parse(console.request("GET", "/api/music", "", "viewer").text())["files"].size(), 0u);
}

TEST(ConsolePages, PagesAreCompressedAndRevalidated) {
    Console console;
    for (const char* path : {"/", "/js/main.js", "/app.css", "/favicon.ico", "/manifest.webmanifest"}) {
        WebRequest request{"GET", path, {}, {}, {}, {}, "10.0.0.7"};
        request.acceptEncoding = "gzip, deflate, br";
        const WebResponse first = console.api.handle(request);
        ASSERT_EQ(first.status, 200) << path;
        const auto etag = std::find_if(first.headers.begin(), first.headers.end(),
                                       [](const auto& header) { return header.first == "ETag"; });
        ASSERT_NE(etag, first.headers.end()) << path;
        const bool gzipped = std::count(first.headers.begin(), first.headers.end(),
                                        std::pair<std::string, std::string>{"Content-Encoding", "gzip"}) == 1;
        EXPECT_EQ(gzipped, std::string(path) != "/favicon.ico") << path; // a PNG icon is not compressed again
        if (gzipped) {
            EXPECT_LT(first.text().size(), consolePage(path)->body->size()) << path;
        }
        request.ifNoneMatch = etag->second;
        EXPECT_EQ(console.api.handle(request).status, 304) << path;
    }
}

} // namespace

namespace {

// A notice typed in the console is spoken into the library once, under a name of what it says.
TEST(MusicApi, ATextIsSpokenIntoTheLibraryOnce) {
    Console console;
    const std::string notice = json{{"text", "距离上课还有五分钟"}, {"voice", "zh"}}.dump();
    const struct {
        std::string body;
        const char* user;
        int status;
        const char* code;
    } refusals[] = {
        {notice, "viewer", 403, "forbidden"},
        {json{{"text", "hello"}, {"voice", "fr"}}.dump(), "op", 400, "speech-voice"},
        {json{{"text", "  "}}.dump(), "op", 400, "speech-refused"},
        {json{{"text", "hello"}, {"speed", 1000}}.dump(), "op", 400, "speech-refused"},
    };
    for (const auto& refusal : refusals) {
        const WebResponse response = console.request("POST", "/api/speech", refusal.body, refusal.user);
        EXPECT_EQ(response.status, refusal.status) << refusal.body;
        EXPECT_EQ(json::parse(response.text())["code"], refusal.code) << refusal.body;
    }

    const json made = console.answer("POST", "/api/speech", notice, "op");
    EXPECT_TRUE(made["made"].get<bool>());
    EXPECT_GT(made["seconds"].get<double>(), 0.5);
    const json again = console.answer("POST", "/api/speech", notice, "admin");
    EXPECT_FALSE(again["made"].get<bool>()) << "the same notice was made twice";
    EXPECT_EQ(again["path"], made["path"]);
    const json files = console.answer("GET", "/api/music", "", "viewer")["files"];
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["name"], made["name"]);
    EXPECT_FALSE(files[0]["lufs"].is_null()) << "its loudness was not measured";
}

} // namespace
