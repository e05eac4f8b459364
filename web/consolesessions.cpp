#include "web/consolesessions.h"

#include "core/filestore.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace ringvale {

namespace {

constexpr char kField = '\t';

std::int64_t unixSeconds(ConsoleSessions::TimePoint at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

std::string randomToken() {
    (void)sodiumReady();
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::array<char, 65> hex{};
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    return hex.data();
}

std::string digestHex(const std::string& text, const std::string& purpose) {
    (void)sodiumReady();
    std::array<unsigned char, 32> key{};
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(purpose.data()),
                       purpose.size(), nullptr, 0);
    std::array<unsigned char, 32> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), key.data(), key.size());
    std::array<char, 65> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return hex.data();
}

ConsoleSessions::ConsoleSessions(Clock clock, std::filesystem::path file)
    : m_clock(std::move(clock)), m_file(std::move(file)) {
    std::lock_guard lock(m_mutex);
    loadLocked();
}

void ConsoleSessions::loadLocked() {
    if (m_file.empty())
        return;
    const FileRead read = readWholeFile(m_file);
    if (!read.ok())
        return;
    const TimePoint now = m_clock();
    std::size_t at = 0;
    while (at < read.bytes.size() && m_sessions.size() < kMostSessions) {
        const std::size_t end = std::min(read.bytes.find('\n', at), read.bytes.size());
        const std::string line = read.bytes.substr(at, end - at);
        at = end + 1;
        std::array<std::string, 4> fields;
        std::size_t from = 0;
        bool whole = true;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::size_t tab = i + 1 < fields.size() ? line.find(kField, from) : line.size();
            if (tab == std::string::npos) {
                whole = false;
                break;
            }
            fields[i] = line.substr(from, tab - from);
            from = tab + 1;
        }
        std::int64_t seconds = 0;
        if (!whole || fields[0].size() != 64 || fields[3].empty() ||
            std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), seconds).ec != std::errc())
            continue;
        const TimePoint lastUsed{std::chrono::seconds(seconds)};
        if (now - lastUsed > kIdleLimit)
            m_ended[fields[0]] = {Ended::Expired, now};
        else
            m_sessions[fields[0]] = {fields[3], fields[1], lastUsed};
    }
}

void ConsoleSessions::saveLocked() {
    if (m_file.empty())
        return;
    std::string text;
    for (const auto& [hash, held] : m_sessions)
        text += hash + kField + held.credential + kField + std::to_string(unixSeconds(held.lastUsed)) +
                kField + held.user + "\n";
    m_storeFailed = !writeFileAtomic(m_file, text, 0600);
    m_savedAt = m_clock();
}

void ConsoleSessions::endLocked(std::map<std::string, Held>::iterator held, Ended why) {
    const TimePoint now = m_clock();
    std::erase_if(m_ended, [now](const auto& ended) { return now - ended.second.second > kIdleLimit; });
    if (m_ended.size() < kMostSessions)
        m_ended[held->first] = {why, now};
    m_sessions.erase(held);
}

std::pair<std::string, ConsoleSessions::Session> ConsoleSessions::open(const std::string& user,
                                                                       const std::string& credential) {
    std::string token = randomToken();
    Session session{user, digestHex(token, "csrf"), credential};
    std::lock_guard lock(m_mutex);
    const TimePoint now = m_clock();
    for (auto held = m_sessions.begin(); held != m_sessions.end();) {
        const auto next = std::next(held);
        if (now - held->second.lastUsed > kIdleLimit)
            endLocked(held, Ended::Expired);
        held = next;
    }
    if (m_sessions.size() >= kMostSessions) // the session least recently used makes room
        endLocked(std::min_element(
                      m_sessions.begin(), m_sessions.end(),
                      [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; }),
                  Ended::Expired);
    m_sessions[digestHex(token, "session")] = {user, credential, now};
    saveLocked();
    return {std::move(token), std::move(session)};
}

std::optional<ConsoleSessions::Session> ConsoleSessions::find(const std::string& token) {
    if (token.empty())
        return std::nullopt;
    const std::string hash = digestHex(token, "session");
    std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(hash);
    if (found == m_sessions.end())
        return std::nullopt;
    const TimePoint now = m_clock();
    if (now - found->second.lastUsed > kIdleLimit) {
        endLocked(found, Ended::Expired);
        saveLocked();
        return std::nullopt;
    }
    found->second.lastUsed = now;
    if (now - m_savedAt >= kTouchSaved)
        saveLocked();
    return Session{found->second.user, digestHex(token, "csrf"), found->second.credential};
}

ConsoleSessions::Ended ConsoleSessions::whyEnded(const std::string& token) {
    std::lock_guard lock(m_mutex);
    const auto found = m_ended.find(digestHex(token, "session"));
    return found == m_ended.end() ? Ended::Unknown : found->second.first;
}

void ConsoleSessions::close(const std::string& token, Ended why) {
    std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(digestHex(token, "session"));
    if (found == m_sessions.end())
        return;
    endLocked(found, why);
    saveLocked();
}

void ConsoleSessions::closeUser(const std::string& user, const std::string& keep) {
    const std::string kept = keep.empty() ? std::string() : digestHex(keep, "session");
    std::lock_guard lock(m_mutex);
    bool ended = false;
    for (auto held = m_sessions.begin(); held != m_sessions.end();) {
        const auto next = std::next(held);
        if (held->second.user == user && held->first != kept) {
            endLocked(held, Ended::AccountChanged);
            ended = true;
        }
        held = next;
    }
    if (ended)
        saveLocked();
}

bool ConsoleSessions::banned(const std::string& address) {
    std::lock_guard lock(m_mutex);
    return bannedLocked(address);
}

bool ConsoleSessions::bannedLocked(const std::string& address) {
    const auto found = m_failures.find(address);
    if (found == m_failures.end())
        return false;
    const auto now = m_clock();
    std::erase_if(found->second, [now](auto at) { return now - at >= kFailureWindow; });
    const std::size_t recent = found->second.size();
    if (recent == 0)
        m_failures.erase(found);
    return recent >= static_cast<std::size_t>(kFailuresAllowed);
}

void ConsoleSessions::failed(const std::string& address) {
    std::lock_guard lock(m_mutex);
    m_failures[address].push_back(m_clock());
}

std::optional<ConsoleSessions::Attempt> ConsoleSessions::beginAttempt(const std::string& address) {
    std::lock_guard lock(m_mutex);
    if (bannedLocked(address))
        return std::nullopt;
    const Attempt at = m_clock();
    m_failures[address].push_back(at);
    return at;
}

void ConsoleSessions::forgive(const std::string& address, Attempt attempt) {
    std::lock_guard lock(m_mutex);
    const auto found = m_failures.find(address);
    if (found == m_failures.end())
        return;
    const auto counted = std::find(found->second.begin(), found->second.end(), attempt);
    if (counted != found->second.end())
        found->second.erase(counted);
    if (found->second.empty())
        m_failures.erase(found);
}

} // namespace ringvale
