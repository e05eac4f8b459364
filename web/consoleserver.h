#pragma once

#include "web/consoleapi.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct MHD_Daemon;

namespace ringvale {

// Where the console listens: "[ADDRESS:]PORT" ("8080" is every address; "127.0.0.1:8080" one).
struct WebAddress {
    std::string host; // empty: every address
    int port = 0;
    std::string error; // UTF-8; empty when it parsed
};
WebAddress parseWebAddress(const std::string& text);

// The console's HTTP(S) server (libmicrohttpd): each connection on a thread of its own, so a slow
// or streaming client never holds another, and none of them the engine, which only ever runs
// the short tasks the API hands it.
class ConsoleServer {
public:
    // Each connection has a thread of its own (with a small stack: it only parses and answers).
    static constexpr unsigned kConnectionLimit = 1024;
    static constexpr std::size_t kThreadStack = 256 * 1024;
    // One address cannot hold more than this many connections, so strangers from one machine
    // cannot take every slot from the school's own users.
    static constexpr unsigned kConnectionsPerAddress = 64;
    // A connection's first request must have sent its headers within this time, however slowly
    // it trickles them; after a request the connection may stay idle this long.
    static constexpr std::chrono::seconds kHeaderDeadline{5};
    // With more than half the connections open, strangers still without headers get only this:
    // slots are freed for the users as fast as an attacker can take them.
    static constexpr std::chrono::seconds kBusyHeaderDeadline{1};
    static constexpr unsigned kIdleSeconds = 30;
    // Music uploads taken in at once (each may hold ConsoleApi::kLargestUpload).
    static constexpr int kParallelUploads = 2;

    explicit ConsoleServer(ConsoleApi& api);
    ~ConsoleServer();
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;

    // Starts listening; with a certificate and key (PEM texts) over HTTPS. Empty, or why not.
    std::string start(const WebAddress& address, const std::string& certPem = {},
                      const std::string& keyPem = {});
    // Ends every stream and connection; the API's engine calls give up at once.
    void stop();
    int port() const { return m_port; }
    bool running() const { return m_daemon != nullptr; }

    struct Connection;
    struct Socket;
    struct Callbacks;

    // What the server library says of clients (a refused or cut connection) is what an attack
    // makes by the thousand: at most one line a minute reaches standard error, with how many
    // were left out.
    void librarySaid(std::string line);
    // Called by the server's callbacks.
    void socketOpened(Socket* socket);
    void socketClosed(Socket* socket);
    void headersArrived(Socket* socket);
    // A slot for an upload's body, to give back by decrementing it; nullptr when all are taken.
    std::atomic<int>* takeUploadSlot();

private:
    // Cuts the connections whose headers did not arrive within kHeaderDeadline.
    void watchHeaderDeadlines();
    void stopWatching();

    ConsoleApi& m_api;
    std::atomic<int> m_uploads = 0;
    std::unique_ptr<Callbacks> m_callbacks;
    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
    std::mutex m_socketsMutex;
    std::condition_variable m_watchWake;
    std::map<Socket*, bool> m_waitingForHeaders; // every open socket; true until its headers came
    bool m_watching = false;
    std::mutex m_saidMutex;
    std::chrono::steady_clock::time_point m_lastSaid{};
    long m_leftUnsaid = 0;
    std::thread m_watcher;
};

} // namespace ringvale
