#pragma once

#include "web/consoleapi.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace ringvale {

// The console's music library: 音乐库/ in the program directory, and 音乐库/目录.txt, a line a
// file, "NAME<TAB>SECONDS<TAB>LUFS" (UTF-8; LUFS "-" when it could not be measured). Operators and
// admins upload MP3, WMA, WAV, OGG and FLAC files (each checked by decoding it whole); everyone
// lists and listens; a file a rule still rings is never removed. A text is spoken into a file of
// the library, named by what it says (语音-….wav), so the same notice is made once. Runs on the
// connection's thread.
inline constexpr const char* kMusicFolderName = "音乐库";
inline constexpr const char* kMusicCatalogName = "目录.txt";

class MusicApi {
public:
    static constexpr std::size_t kLongestName = 120; // bytes of UTF-8
    static constexpr std::size_t kMostFiles = 2000;
    // Files dropped into the folder by hand are measured as the list is asked for, this many a time.
    static constexpr int kMeasuredPerList = 3;

    using Note = std::function<bool(const std::string& user, const std::string& what)>;
    MusicApi(std::filesystem::path programDir, Note note);

    // The answer to a request on /api/music; nullopt for any other path.
    std::optional<WebResponse> handle(const WebRequest& request, const std::string& user, WebRole role);

    // Whether the name may be a file of the library: no folder, no control character, no
    // leading dot, one of the endings the player decodes.
    static bool isMusicName(std::string_view name);

private:
    struct Entry {
        double seconds = 0;
        std::optional<double> lufs;
    };
    WebResponse list();
    WebResponse upload(const WebRequest& request, const std::string& user);
    WebResponse remove(const std::string& name, const std::string& user);
    // POST /api/speech {text, voice, speed}: the text spoken into a file of the library, made once.
    WebResponse speech(const WebRequest& request, const std::string& user);
    std::filesystem::path folder() const;
    std::map<std::string, Entry> readCatalog() const;
    bool writeCatalog(const std::map<std::string, Entry>& catalog) const;
    // Decodes the whole file: its length and loudness, or why it is no music.
    static std::optional<Entry> measure(const std::filesystem::path& file, std::string& why);

    std::filesystem::path m_programDir;
    Note m_note;
    std::mutex m_catalog; // one change of the folder and its catalogue at a time
};

} // namespace ringvale
