// Bells under load: the real service (`ringvale --service --web`) rings a bell at every minute
// boundary through a private PulseAudio server, whose sink's monitor is recorded; the day's log
// is made 70 MiB first. Around every other boundary (from 40 s before to 15 s after) the service
// is hit at once by 200 console clients asking /api/state and /api/log every second, 64 parallel
// wrong logins, 500 slow connections trickling a byte every 5 s, a holiday feed with all-day
// events recurring every second and every minute being subscribed, and an import of 30,000 events
// (the last two by the command line beside the service). The other boundaries are the idle run
// of the same bench. Printed: min / median / max heard onset of each, the console's answer times,
// what the attackers got, the service's peak memory and the longest its engine thread was held.
// Run it through bench/bells-under-load.sh, which starts the private sound server.
//
// Usage: bench_underload RINGVALE_EXE BOUNDARIES SINK

#include "benchutil.h"
#include "core/belldayfiles.h"
#include "monitorrecorder.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>

using namespace ringvale;
using namespace ringvale::bench;

namespace {

constexpr int kClients = 200;
constexpr int kWrongLogins = 64;
constexpr int kSlowConnections = 500;
constexpr int kImportedEvents = 30000;
constexpr std::size_t kLogBytes = 70u * 1024 * 1024;
constexpr auto kLoadBefore = seconds(40), kLoadAfter = seconds(15);
constexpr const char* kPassword = "benchmark password";

WallTime minuteStart(WallTime t) {
    return time_point_cast<minutes>(t);
}

std::string slotText(WallTime t) {
    const std::time_t at = system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&at, &tm);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:00", tm.tm_hour, tm.tm_min);
    return text;
}

int freePort() {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = 20000 + static_cast<int>(random() % 12000);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    return 0;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string event(int n, const std::string& start, const std::string& rule) {
    return "BEGIN:VEVENT\r\nUID:bench-" + std::to_string(n) + "\r\nDTSTART;VALUE=DATE:" + start + "\r\n" +
           rule + "SUMMARY:假日" + std::to_string(n) + "\r\nEND:VEVENT\r\n";
}

std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//CN\r\n" + events + "END:VCALENDAR\r\n";
}

std::size_t keep(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

struct Answer {
    long status = 0;
    double ms = 0;
    std::string headers, body;
};

Answer request(CURL* curl, const std::string& url, const std::string& body = {},
               const std::string& cookie = {}) {
    Answer answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &keep);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (!body.empty())
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    else
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.empty() ? nullptr : cookie.c_str());
    const auto start = steady_clock::now();
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.ms = millisecondsSince(start);
    return answer;
}

struct Figures {
    std::mutex mutex;
    std::vector<double> state, log;
    std::map<std::string, int> statuses; // "what status" -> count
    void note(const std::string& what, long status, double ms) {
        std::lock_guard lock(mutex);
        ++statuses[what + " " + std::to_string(status)];
        if (status == 200)
            (what == "/api/state" ? state : log).push_back(ms);
    }
};

void printRow(const char* measure, std::vector<double> values, const char* unit = "ms") {
    if (values.empty()) {
        std::printf("%-46s   no values\n", measure);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-46s %8.1f %8.1f %8.1f %s  (n = %zu)\n", measure, values.front(), median(values),
                values.back(), unit, values.size());
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// Connections that send their request a byte every 5 s; those the service cuts are opened again.
void trickle(std::atomic<bool>& loaded, std::atomic<bool>& done, int port, std::atomic<int>& cut) {
    std::vector<int> sockets;
    std::vector<steady_clock::time_point> nextByte;
    const auto open = [port](int n) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        const std::string source = "127.0.3." + std::to_string(1 + n / 60);
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::send(fd, "GET / HTTP/1.1\r\nX-Slow: ", 24, MSG_NOSIGNAL);
        return fd;
    };
    while (!done) {
        if (!loaded) {
            for (const int fd : sockets)
                ::close(fd);
            sockets.clear();
            std::this_thread::sleep_for(milliseconds(200));
            continue;
        }
        if (sockets.empty())
            for (int n = 0; n < kSlowConnections; ++n) {
                sockets.push_back(open(n));
                nextByte.push_back(steady_clock::now() + seconds(5));
            }
        for (std::size_t n = 0; n < sockets.size(); ++n) {
            char byte;
            const ssize_t got = ::recv(sockets[n], &byte, 1, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(sockets[n]);
                ++cut;
                sockets[n] = open(static_cast<int>(n));
                nextByte[n] = steady_clock::now() + seconds(5);
            } else if (steady_clock::now() >= nextByte[n]) {
                ::send(sockets[n], "a", 1, MSG_NOSIGNAL);
                nextByte[n] = steady_clock::now() + seconds(5);
            }
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    for (const int fd : sockets)
        ::close(fd);
}

long peakMemoryKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_underload RINGVALE_EXE BOUNDARIES SINK\n");
        return 2;
    }
    const std::string exe = argv[1];
    const int boundaries = std::clamp(std::atoi(argv[2]), 1, 60);
    const std::string sink = argv[3];
    const std::string tone = std::string(RINGVALE_TEST_DATA) + "/tone.mp3";
    curl_global_init(CURL_GLOBAL_DEFAULT);

    char folder[] = "/tmp/ringvale-underload-XXXXXX";
    const std::filesystem::path work = ::mkdtemp(folder);
    const std::filesystem::path home = work / "home";
    ::setenv("RINGVALE_HOME", home.c_str(), 1);
    ::setenv("PULSE_SINK", sink.c_str(), 1);
    ::setenv("RINGVALE_WEATHER_HOST", "127.0.0.1:1", 1);

    // A bell at each of 2 x BOUNDARIES minutes, from the second full minute on.
    const WallTime first = minuteStart(system_clock::now()) + minutes(2);
    std::vector<WallTime> bells;
    for (int i = 0; i < 2 * boundaries; ++i)
        bells.push_back(first + minutes(i));
    std::string timetable;
    for (std::size_t at = 0; at < bells.size(); at += 21) {
        std::string record = "*{" + tone + ";1;1;1;1;1;1;1;1";
        for (std::size_t k = at; k < at + 21; ++k)
            record += ";" + (k < bells.size() ? slotText(bells[k]) : std::string());
        timetable += record + ";}\r\n";
    }
    write(home / std::filesystem::u8path("春季作息表.INI"), timetable);

    // A day's log of 70 MiB.
    {
        const LogDay today = logDayOf(localTimeAt(system_clock::now()));
        std::filesystem::create_directories(BellDayFiles(home).folder());
        std::ofstream log(BellDayFiles(home).fileOf(today), std::ios::binary);
        log << logHeaderLine();
        std::size_t written = 0;
        for (int n = 0; written < kLogBytes; ++n) {
            BellEntry entry;
            entry.at = {1, n / 3600 % 24, n / 60 % 60, n % 60, today.year, today.month, today.day};
            entry.event = n % 3 ? BellEvent::Rang : BellEvent::Played;
            entry.due = slotText(system_clock::now());
            entry.timetable = "春季作息表";
            entry.row = n % 40;
            entry.file = "/srv/铃声/上课铃声-" + std::to_string(n % 500) + ".mp3";
            entry.detail = "onset 2 ms after HH:MM:00, output ringvale, a line long enough to be a real one";
            const std::string line = logLine(entry);
            log << line;
            written += line.size();
        }
    }
    // The feeds: a hostile one, and a file of 30,000 events.
    write(work / "www/hostile.ics", calendar(event(1, "20260101", "RRULE:FREQ=SECONDLY\r\n") +
                                             event(2, "20260101", "RRULE:FREQ=MINUTELY;COUNT=10000000\r\n") +
                                             event(3, "20400101", "RRULE:FREQ=DAILY\r\n")));
    {
        std::string events;
        for (int n = 0; n < kImportedEvents; ++n) {
            char day[16];
            const std::chrono::year_month_day date{sys_days{days{logDayNumber({2030, 1, 1}) + n}}};
            std::snprintf(day, sizeof day, "%04d%02d%02d", static_cast<int>(date.year()),
                          static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
            events += event(100 + n, day, "");
        }
        write(work / "big.ics", calendar(events));
    }

    const int webPort = freePort(), feedPort = freePort();
    {
        FILE* user = ::popen((exe + " --web-user bench viewer >/dev/null").c_str(), "w");
        std::fprintf(user, "%s\n", kPassword);
        ::pclose(user);
    }
    const pid_t feeds = spawn({"python3", "-m", "http.server", std::to_string(feedPort), "--bind",
                               "127.0.0.1", "--directory", (work / "www").string()});
    MonitorRecorder heard(sink);
    const pid_t service = spawn({exe, "--service", "--web", "127.0.0.1:" + std::to_string(webPort)});
    const std::string base = "http://127.0.0.1:" + std::to_string(webPort);

    // One session for the clients (their number would otherwise measure Argon2, not the console).
    std::string cookie;
    for (int attempt = 0; attempt < 100 && cookie.empty(); ++attempt) {
        std::this_thread::sleep_for(milliseconds(200));
        CURL* curl = curl_easy_init();
        const Answer login = request(curl, base + "/api/login",
                                     std::string(R"({"user":"bench","password":")") + kPassword + "\"}");
        curl_easy_cleanup(curl);
        const std::size_t at = login.headers.find("ringvale_session=");
        if (login.status == 200 && at != std::string::npos)
            cookie = login.headers.substr(at, login.headers.find(';', at) - at);
    }
    if (cookie.empty()) {
        std::fprintf(stderr, "bench_underload: the service's console did not answer\n");
        ::kill(service, SIGTERM);
        return 1;
    }

    std::atomic<bool> loaded = false, done = false;
    std::atomic<int> cut = 0;
    Figures figures;
    const std::string today = logDayText(logDayOf(localTimeAt(system_clock::now())));
    std::vector<std::thread> threads;
    for (int client = 0; client < kClients; ++client)
        threads.emplace_back([&, client] {
            CURL* curl = curl_easy_init();
            const std::string source = "host!127.0.1." + std::to_string(1 + client % 50);
            curl_easy_setopt(curl, CURLOPT_INTERFACE, source.c_str());
            std::this_thread::sleep_for(milliseconds(client * 5 % 1000));
            while (!done) {
                const auto start = steady_clock::now();
                if (loaded) {
                    const Answer state = request(curl, base + "/api/state", {}, cookie);
                    figures.note("/api/state", state.status, state.ms);
                    const Answer log = request(curl, base + "/api/log?date=" + today, {}, cookie);
                    figures.note("/api/log", log.status, log.ms);
                }
                std::this_thread::sleep_until(start + seconds(1));
            }
            curl_easy_cleanup(curl);
        });
    threads.emplace_back([&] { trickle(loaded, done, webPort, cut); });

    const auto burst = [&] {
        std::vector<std::thread> logins;
        for (int n = 0; n < kWrongLogins; ++n)
            logins.emplace_back([&] {
                CURL* curl = curl_easy_init();
                curl_easy_setopt(curl, CURLOPT_INTERFACE, "host!127.0.2.1");
                const Answer wrong =
                    request(curl, base + "/api/login", R"({"user":"bench","password":"wrong one!"})");
                figures.note("wrong login", wrong.status, wrong.ms);
                curl_easy_cleanup(curl);
            });
        const std::string url = "http://127.0.0.1:" + std::to_string(feedPort) + "/hostile.ics";
        const pid_t subscribe =
            spawn({"sh", "-c", exe + " --subscribe-holidays " + url + " >/dev/null 2>&1"});
        const pid_t import = spawn(
            {"sh", "-c", exe + " --import-holidays " + (work / "big.ics").string() + " >/dev/null 2>&1"});
        for (std::thread& login : logins)
            login.join();
        ::waitpid(subscribe, nullptr, 0);
        ::waitpid(import, nullptr, 0);
    };

    std::printf("%d bells, one a minute from %s; load around every other one (about %d minutes)\n",
                2 * boundaries, slotText(first).c_str(), 2 * boundaries + 2);
    std::fflush(stdout);
    for (int i = 0; i < 2 * boundaries; ++i) {
        if (i % 2 == 1) {
            std::this_thread::sleep_until(bells[static_cast<std::size_t>(i)] - kLoadBefore);
            loaded = true;
            std::this_thread::sleep_for(seconds(5));
            burst();
            std::this_thread::sleep_until(bells[static_cast<std::size_t>(i)] + kLoadAfter);
            loaded = false;
        }
        std::this_thread::sleep_until(bells[static_cast<std::size_t>(i)] + seconds(3));
        std::printf("bell %d of %d %s\n", i + 1, 2 * boundaries, i % 2 ? "(under load)" : "(idle)");
        std::fflush(stdout);
    }
    done = true;
    for (std::thread& thread : threads)
        thread.join();
    const long peakKb = peakMemoryKb(service);
    ::kill(service, SIGTERM);
    ::waitpid(service, nullptr, 0);
    ::kill(feeds, SIGTERM);
    ::waitpid(feeds, nullptr, 0);

    std::vector<double> idle, load;
    for (int i = 0; i < 2 * boundaries; ++i) {
        const WallTime minute = bells[static_cast<std::size_t>(i)];
        if (const auto at = heard.firstLoudAfter(minute - seconds(1), minute + seconds(2)))
            (i % 2 ? load : idle).push_back(duration<double, std::milli>(*at - minute).count());
    }
    std::printf("\n%-46s %8s %8s %8s\n", "heard onset from HH:MM:00.000 (signed)", "min", "median", "max");
    printRow("idle", idle);
    printRow("under load", load);
    if (!idle.empty() && !load.empty())
        std::printf("%-46s %8.1f ms (target: within 5 ms)\n", "worst under load minus worst idle",
                    *std::max_element(load.begin(), load.end()) -
                        *std::max_element(idle.begin(), idle.end()));
    std::printf("%-46s %8d of %d\n", "bells heard", static_cast<int>(idle.size() + load.size()),
                2 * boundaries);
    std::printf("\n%-46s %8s %8s %8s\n", "console answers under load", "p50", "p99", "max");
    for (const auto& [name, values] :
         {std::pair{"/api/state", figures.state}, std::pair{"/api/log (70 MiB day)", figures.log}})
        std::printf("%-46s %8.1f %8.1f %8.1f ms (n = %zu)\n", name, percentile(values, 0.5),
                    percentile(values, 0.99),
                    values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()), values.size());
    for (const auto& [what, count] : figures.statuses)
        std::printf("  %-44s %8d\n", what.c_str(), count);
    std::printf("%-46s %8d\n", "slow connections cut by the service", cut.load());
    std::printf("%-46s %8.1f MB\n", "service peak resident memory (VmHWM)",
                static_cast<double>(peakKb) / 1024);
    // What the service said of its engine thread at its exit.
    const LogDay day = logDayOf(localTimeAt(system_clock::now()));
    BellDayFiles(home).visitDay(day, [](BellEntry&& entry) {
        if (entry.detail.starts_with("engine thread:") || entry.detail.starts_with("holiday feed"))
            std::printf("log: %s\n", entry.detail.c_str());
    });
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return 0;
}
