#include "core/codepage.h"
#include "core/filestore.h"
#include "fakes.h"
#include "service/programbackup.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <map>

namespace ringvale {
namespace {

using testing::TempDir;

// Every file of a directory, name to bytes (the kept copies aside).
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(dir))
        if (item.is_regular_file())
            files[item.path().filename().string()] = readWholeFile(item.path()).bytes;
    return files;
}

void write(const std::filesystem::path& dir, const char* name, const std::string& bytes) {
    ASSERT_TRUE(writeFileAtomic(dir / std::filesystem::u8path(name), bytes));
}

// A program directory with one of each file a backup holds.
void fill(const std::filesystem::path& dir, const std::string& variant) {
    write(dir, "春季作息表.INI",
          gbkFromUtf8("*{D:\\铃声\\上课.mp3;1;0;1;1;1;1;1;0;08:00:00;;;;;;;;;;;;;;;;;;;;}\r\n") + variant);
    write(dir, "春季作息表.INI.雨天", "*{x;1;1;1;1;1;1;1;1;;;;;;;;;;;;;;;;;;;;;}" + variant);
    write(dir, "第17套作息表.INI", variant);
    write(dir, "校历.INI", gbkFromUtf8("[不打铃]\r\n2026-10-01~2026-10-07=国庆节\r\n") + variant);
    write(dir, "系统配置.INI", gbkFromUtf8("[系统]\r\n作息表=0\r\n") + variant);
    write(dir, "校园.INI", gbkFromUtf8("[校园]\r\n地址=mqtt://b1:secret@broker/north\r\n总控=0\r\n"));
}

TEST(ProgramBackup, ARoundTripGivesBackEveryFileByteForByteAndNoPasswordTravels) {
    TempDir home, elsewhere;
    testing::FakeClock clock;
    fill(home.path(), "first");
    const auto before = snapshot(home.path());
    const auto archive = elsewhere.path() / "backup.tar.gz";
    const BackupResult saved = writeBackup(home.path(), archive);
    ASSERT_EQ(saved.error, "");
    EXPECT_EQ(saved.files.size(), 6u);
    EXPECT_EQ(readWholeFile(archive).bytes.find("secret"), std::string::npos);

    fill(home.path(), "changed since");
    write(home.path(), "夏季作息表.INI.雨天", "left alone: its timetable is not in the backup");
    std::filesystem::remove(home.path() / std::filesystem::u8path("春季作息表.INI.雨天"));
    const BackupResult restored = restoreBackup(home.path(), archive, clock);
    ASSERT_EQ(restored.error, "");
    auto after = snapshot(home.path());
    EXPECT_EQ(after.erase("夏季作息表.INI.雨天"), 1u);
    EXPECT_EQ(after, before) << "the campus link keeps the password it had";
    // What was replaced is kept, whole.
    ASSERT_TRUE(std::filesystem::exists(restored.keptCopy));
    TempDir again;
    ASSERT_EQ(restoreBackup(again.path(), restored.keptCopy, clock).error, "");
    EXPECT_EQ(readWholeFile(again.path() / std::filesystem::u8path("第17套作息表.INI")).bytes,
              "changed since");
}

TEST(ProgramBackup, TwoRestoresInOneSecondKeepBothCopies) {
    TempDir home, elsewhere;
    testing::FakeClock clock; // does not move: both restores fall in the same second
    fill(home.path(), "first");
    const auto archive = elsewhere.path() / "backup.tar.gz";
    ASSERT_EQ(writeBackup(home.path(), archive).error, "");
    fill(home.path(), "second");
    const BackupResult one = restoreBackup(home.path(), archive, clock);
    fill(home.path(), "third");
    const BackupResult two = restoreBackup(home.path(), archive, clock);
    ASSERT_EQ(one.error + two.error, "");
    ASSERT_NE(one.keptCopy, two.keptCopy);
    for (const auto& [copy, text] : {std::pair{one.keptCopy, "second"}, std::pair{two.keptCopy, "third"}}) {
        TempDir unpacked;
        ASSERT_EQ(restoreBackup(unpacked.path(), copy, clock).error, "");
        EXPECT_EQ(readWholeFile(unpacked.path() / std::filesystem::u8path("第17套作息表.INI")).bytes, text);
    }
}

// An archive of the given entries, as another program might write it.
std::string archiveOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string bytes(1 << 20, '\0');
    std::size_t used = 0;
    archive* out = archive_write_new();
    archive_write_add_filter_gzip(out);
    archive_write_set_format_gnutar(out);
    archive_write_open_memory(out, bytes.data(), bytes.size(), &used);
    for (const auto& [name, content] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(out, entry);
        archive_write_data(out, content.data(), content.size());
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
    bytes.resize(used);
    return bytes;
}

TEST(ProgramBackup, ADamagedOrForeignArchiveChangesNothing) {
    TempDir home, elsewhere;
    testing::FakeClock clock;
    fill(home.path(), "now");
    const auto archive = elsewhere.path() / "backup.tar.gz";
    ASSERT_EQ(writeBackup(home.path(), archive).error, "");
    const std::string good = readWholeFile(archive).bytes;
    fill(home.path(), "since");
    const auto before = snapshot(home.path());
    // The gzip trailer's checksum of the content: any change to the content shows there.
    std::string flipped = good;
    flipped[flipped.size() - 8] = static_cast<char>(flipped[flipped.size() - 8] ^ 0x5a);
    const std::pair<const char*, std::string> cases[] = {
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut before its end", good.substr(0, good.size() - 4)},
        {"its checksum changed", flipped},
        {"not an archive", "hello"},
        {"a path out of the directory", archiveOf({{"../escape.INI", "x"}})},
        {"a stranger's file", archiveOf({{"春季作息表.INI", "x"}, {"notes.txt", "x"}})},
        {"empty", archiveOf({})},
    };
    for (const auto& [name, bytes] : cases) {
        ASSERT_TRUE(writeFileAtomic(archive, bytes));
        EXPECT_NE(restoreBackup(home.path(), archive, clock).error, "") << name;
        EXPECT_EQ(snapshot(home.path()), before) << name;
        EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "escape.INI"));
    }
}

} // namespace
} // namespace ringvale
