#include "web/musicapi.h"

#include "core/codepage.h"
#include "core/filestore.h"
#include "core/gbktext.h"
#include "core/timetable.h"
#include "core/timetableloader.h"
#include "media/audiodecoder.h"
#include "media/loudness.h"
#include "media/speechsynth.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ringvale {

namespace {

using nlohmann::json;

constexpr AudioFormat kMeasuringFormat{8000, 1}; // enough to tell the length, and quick

std::string lowerEnding(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    std::string ending(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

std::string contentTypeOf(std::string_view name) {
    const std::string ending = lowerEnding(name);
    if (ending == "mp3")
        return "audio/mpeg";
    if (ending == "wav")
        return "audio/wav";
    if (ending == "ogg")
        return "audio/ogg";
    if (ending == "flac")
        return "audio/flac";
    return "audio/x-ms-wma";
}

std::string queryName(const std::string& query) {
    for (std::size_t at = 0; at <= query.size();) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        if (query.compare(at, 5, "name=") == 0)
            return query.substr(at + 5, end - at - 5);
        at = end + 1;
    }
    return {};
}

// "春季作息表 第 3 条" for every rule of every timetable that rings the file (UTF-8 path).
std::vector<std::string> rulesRinging(const std::filesystem::path& programDir, const std::string& file) {
    const std::string dir = fromFileName(programDir);
    const std::string wanted = gbkFromUtf8(file);
    std::vector<std::string> rules;
    for (int index = 0; index < kTimetableCount; ++index) {
        const ParsedTimetable parsed =
            parseTimetable(readTimetableFile(timetablePath(dir, index)).file.bytes);
        for (const std::size_t element : parsed.shownElements)
            if (parsed.rules[element].musicPath == wanted)
                rules.push_back(utf8FromGbk(timetableName(index)) + " 第 " + std::to_string(element) + " 条");
    }
    return rules;
}

} // namespace

MusicApi::MusicApi(std::filesystem::path programDir, Note note)
    : m_programDir(std::move(programDir)), m_note(std::move(note)) {}

std::filesystem::path MusicApi::folder() const {
    return m_programDir / std::filesystem::u8path(kMusicFolderName);
}

bool MusicApi::isMusicName(std::string_view name) {
    if (name.empty() || name.size() > kLongestName || name.front() == '.' || name.front() == ' ')
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    const std::string ending = lowerEnding(name);
    return ending == "mp3" || ending == "wma" || ending == "wav" || ending == "ogg" || ending == "flac";
}

std::optional<WebResponse> MusicApi::handle(const WebRequest& request, const std::string& user,
                                            WebRole role) {
    const std::string& path = request.path;
    if (path == "/api/speech") {
        if (role == WebRole::Viewer)
            return apiError(403, "forbidden", "your role does not allow this");
        return request.method == "POST" ? speech(request, user) : apiError(405, "method", "use POST");
    }
    const bool library = path == "/api/music";
    const bool one = path.starts_with("/api/music/");
    if (!library && !one)
        return std::nullopt;
    const std::string name = one ? path.substr(11) : std::string();
    if (one && !isMusicName(name))
        return apiError(404, "music-missing", "no such file in the music library");
    if (request.method == "GET")
        return library ? list() : [&] {
            const std::filesystem::path file = folder() / std::filesystem::u8path(name);
            std::error_code error;
            if (!std::filesystem::is_regular_file(file, error))
                return apiError(404, "music-missing", "no such file in the music library");
            WebResponse response;
            response.contentType = contentTypeOf(name);
            response.filePath = file;
            return response;
        }();
    if (role == WebRole::Viewer)
        return apiError(403, "forbidden", "your role does not allow this");
    if (library && request.method == "POST")
        return upload(request, user);
    if (one && request.method == "DELETE")
        return remove(name, user);
    return apiError(405, "method", "GET or POST /api/music, GET or DELETE /api/music/NAME");
}

std::map<std::string, MusicApi::Entry> MusicApi::readCatalog() const {
    std::map<std::string, Entry> catalog;
    const FileRead read = readWholeFile(folder() / std::filesystem::u8path(kMusicCatalogName), 1024 * 1024);
    if (!read.ok())
        return catalog;
    for (const std::string& line : textSplit(read.bytes, "\n")) {
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first == std::string::npos ? first : first + 1);
        if (second == std::string::npos)
            continue;
        Entry entry;
        entry.seconds = std::atof(line.substr(first + 1, second - first - 1).c_str());
        const std::string lufs = line.substr(second + 1);
        if (lufs != "-")
            entry.lufs = std::atof(lufs.c_str());
        catalog[line.substr(0, first)] = entry;
    }
    return catalog;
}

bool MusicApi::writeCatalog(const std::map<std::string, Entry>& catalog) const {
    std::string text;
    for (const auto& [name, entry] : catalog) {
        char numbers[64];
        if (entry.lufs)
            std::snprintf(numbers, sizeof numbers, "%.2f\t%.1f", entry.seconds, *entry.lufs);
        else
            std::snprintf(numbers, sizeof numbers, "%.2f\t-", entry.seconds);
        text += name + "\t" + numbers + "\n";
    }
    return writeFileAtomic(folder() / std::filesystem::u8path(kMusicCatalogName), text);
}

std::optional<MusicApi::Entry> MusicApi::measure(const std::filesystem::path& file, std::string& why) {
    AudioDecoder decoder;
    if (!decoder.open(file, kMeasuringFormat)) {
        why = decoder.error();
        return std::nullopt;
    }
    std::vector<std::int16_t> samples;
    std::size_t frames = 0;
    while (const std::size_t got = decoder.decode(samples))
        frames += got;
    if (frames == 0) {
        why = "no sound in it";
        return std::nullopt;
    }
    Entry entry;
    entry.seconds = static_cast<double>(frames) / kMeasuringFormat.sampleRate;
    if (const auto loudness = measureLoudness(file))
        entry.lufs = loudness->integratedLufs;
    return entry;
}

WebResponse MusicApi::list() {
    std::lock_guard lock(m_catalog);
    std::map<std::string, Entry> catalog = readCatalog();
    json files = json::array();
    std::error_code error;
    int measured = 0;
    std::size_t seen = 0;
    for (std::filesystem::directory_iterator it(folder(), error), end;
         !error && it != end && seen < kMostFiles; it.increment(error), ++seen) {
        const std::string name = it->path().filename().string();
        if (!isMusicName(name) || !it->is_regular_file(error))
            continue;
        auto known = catalog.find(name);
        if (known == catalog.end() && measured < kMeasuredPerList) {
            ++measured;
            std::string why;
            if (const auto entry = measure(it->path(), why))
                known = catalog.emplace(name, *entry).first;
        }
        const std::string path = it->path().string();
        files.push_back(
            {{"name", name},
             {"path", path},
             {"size", it->file_size(error)},
             {"seconds", known == catalog.end() ? json(nullptr) : json(known->second.seconds)},
             {"lufs",
              known == catalog.end() || !known->second.lufs ? json(nullptr) : json(*known->second.lufs)}});
    }
    if (measured > 0)
        (void)writeCatalog(catalog); // a catalogue not written is measured again next time
    std::sort(files.begin(), files.end(), [](const json& a, const json& b) { return a["name"] < b["name"]; });
    return jsonResponse(200, {{"folder", folder().string()}, {"files", files}});
}

WebResponse MusicApi::upload(const WebRequest& request, const std::string& user) {
    const std::string name = queryName(request.query);
    if (!isMusicName(name))
        return apiError(400, "music-name",
                        "name: a file name ending in .mp3, .wma, .wav, .ogg or .flac, without folders");
    if (request.body.empty())
        return apiError(400, "music-empty", "the file is empty");
    std::lock_guard lock(m_catalog);
    std::error_code error;
    std::filesystem::create_directories(folder(), error);
    const std::filesystem::path file = folder() / std::filesystem::u8path(name);
    const bool replace = request.query.find("replace=1") != std::string::npos;
    if (std::filesystem::exists(file, error) && !replace)
        return apiError(409, "music-exists", "the library already has " + name);
    // Checked under a name the player never sees, then put in place.
    const std::filesystem::path checking = folder() / std::filesystem::u8path(".upload-" + name);
    if (!writeFileAtomic(checking, request.body))
        return apiError(500, "music-unwritable", "the music folder cannot be written");
    std::string why;
    const auto entry = measure(checking, why);
    if (!entry) {
        std::filesystem::remove(checking, error);
        return apiError(400, "music-undecodable", name + " is no music this program can play: " + why);
    }
    std::filesystem::rename(checking, file, error);
    if (error) {
        std::filesystem::remove(checking, error);
        return apiError(500, "music-unwritable", "the music folder cannot be written");
    }
    std::map<std::string, Entry> catalog = readCatalog();
    catalog[name] = *entry;
    (void)writeCatalog(catalog); // a catalogue not written is measured again when listed
    (void)m_note(user, "music uploaded: " + name);
    return jsonResponse(200, {{"ok", true}, {"path", file.string()}, {"seconds", entry->seconds}});
}

WebResponse MusicApi::remove(const std::string& name, const std::string& user) {
    std::lock_guard lock(m_catalog);
    const std::filesystem::path file = folder() / std::filesystem::u8path(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return apiError(404, "music-missing", "no such file in the music library");
    if (const auto rules = rulesRinging(m_programDir, file.string()); !rules.empty()) {
        WebResponse refused = apiError(
            409, "music-in-use", name + " is still rung by " + std::to_string(rules.size()) + " rule(s)");
        json body = json::parse(refused.body);
        body["rules"] = rules;
        return jsonResponse(409, body);
    }
    if (!std::filesystem::remove(file, error))
        return apiError(500, "music-unwritable", "the file could not be removed");
    std::map<std::string, Entry> catalog = readCatalog();
    catalog.erase(name);
    (void)writeCatalog(catalog);
    (void)m_note(user, "music removed: " + name);
    return jsonResponse(200, {{"ok", true}});
}

WebResponse MusicApi::speech(const WebRequest& request, const std::string& user) {
    const json body = json::parse(request.body, nullptr, false);
    SpeechRequest spoken{textField(body, "text")};
    if (!textField(body, "voice").empty() && !parseSpeechVoice(textField(body, "voice"), spoken.voice))
        return apiError(400, "speech-voice", "voice: zh or en");
    if (body.is_object() && body.contains("speed")) {
        if (!body["speed"].is_number_integer())
            return apiError(400, "speech-speed", "speed: words a minute");
        spoken.wordsPerMinute = body["speed"].get<int>();
    }
    const std::string name = spokenFileName(spoken);
    const std::filesystem::path file = folder() / std::filesystem::u8path(name);
    std::lock_guard lock(m_catalog);
    std::map<std::string, Entry> catalog = readCatalog();
    std::error_code error;
    if (const auto known = catalog.find(name);
        known != catalog.end() && std::filesystem::is_regular_file(file, error))
        return jsonResponse(200, {{"ok", true},
                                  {"name", name},
                                  {"path", file.string()},
                                  {"seconds", known->second.seconds},
                                  {"made", false}});
    const SpokenSound sound = speak(spoken);
    if (!sound.error.empty())
        return apiError(400, "speech-refused", sound.error);
    std::filesystem::create_directories(folder(), error);
    const std::filesystem::path making = folder() / std::filesystem::u8path(".speech-" + name);
    if (!writeWaveFile(making, sound))
        return apiError(500, "music-unwritable", "the music folder cannot be written");
    std::string why;
    const auto entry = measure(making, why);
    if (entry)
        std::filesystem::rename(making, file, error);
    if (!entry || error) {
        std::filesystem::remove(making, error);
        return apiError(500, "music-unwritable", "the spoken text could not be kept: " + why);
    }
    catalog[name] = *entry;
    (void)writeCatalog(catalog); // a catalogue not written is measured again when listed
    (void)m_note(user, "speech made: " + name + " (" + speechVoiceName(spoken.voice) + ", " +
                           std::to_string(spoken.text.size()) + " bytes of text)");
    return jsonResponse(
        200,
        {{"ok", true}, {"name", name}, {"path", file.string()}, {"seconds", entry->seconds}, {"made", true}});
}

} // namespace ringvale
