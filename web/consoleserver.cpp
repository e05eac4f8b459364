#include "web/consoleserver.h"

#include "core/gbktext.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace ringvale {

namespace {

constexpr auto kKeepAlive = std::chrono::seconds(15);
constexpr int kConsoleNice = 10;

// One open /api/events stream, with the part of an event that did not fit the last buffer.
struct EventStream {
    ConsoleEvents& events;
    std::shared_ptr<ConsoleEvents::Stream> stream;
    std::string pending = "retry: 3000\n\n";
};

ssize_t readEvents(void* cls, uint64_t, char* buffer, size_t max) {
    auto* stream = static_cast<EventStream*>(cls);
    if (stream->pending.empty()) {
        if (stream->stream->closed())
            return MHD_CONTENT_READER_END_OF_STREAM;
        const auto event = stream->stream->next(kKeepAlive);
        if (!event && stream->stream->closed())
            return MHD_CONTENT_READER_END_OF_STREAM;
        stream->pending = event ? *event : std::string(": keep-alive\n\n");
    }
    const std::size_t n = std::min(max, stream->pending.size());
    std::memcpy(buffer, stream->pending.data(), n);
    stream->pending.erase(0, n);
    return static_cast<ssize_t>(n);
}

void freeEvents(void* cls) {
    auto* stream = static_cast<EventStream*>(cls);
    stream->events.close(stream->stream);
    delete stream;
}

std::string clientAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

std::string header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

} // namespace

// A request's body as it arrives, whether it grew past the limit, and whether its path as sent
// held a control character (which the server's decoding would otherwise cut or keep).
struct ConsoleServer::Connection {
    std::string body;
    bool tooLarge = false;
    bool controlInPath = false;
    bool headersSeen = false;
    // An upload: refused before its body was taken in (no session that may upload), or turned away
    // because as many uploads as allowed are under way. Its body is dropped as it arrives.
    bool uploadRefused = false;
    bool uploadsBusy = false;
    std::atomic<int>* uploadSlot = nullptr; // given back when the request ends

    ~Connection() {
        if (uploadSlot)
            uploadSlot->fetch_sub(1);
    }
};

// One TCP connection, from its accept to its close.
struct ConsoleServer::Socket {
    int fd = -1;
    std::chrono::steady_clock::time_point openedAt;
};

// What the server's callbacks reach.
struct ConsoleServer::Callbacks {
    ConsoleApi& api;
    ConsoleServer& server;
};

namespace {

// Whether the path of a request line, as sent (before any decoding), holds a control character,
// raw or escaped: "/index.html%00.png" is no page.
bool pathHoldsControl(std::string_view uri) {
    uri = uri.substr(0, uri.find('?'));
    for (std::size_t i = 0; i < uri.size(); ++i) {
        auto byte = static_cast<unsigned char>(uri[i]);
        if (uri[i] == '%' && i + 2 < uri.size() && hexDigitValue(uri[i + 1]) >= 0 &&
            hexDigitValue(uri[i + 2]) >= 0) {
            byte = static_cast<unsigned char>(hexDigitValue(uri[i + 1]) * 16 + hexDigitValue(uri[i + 2]));
            i += 2;
        }
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

void serverSaid(void* cls, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    static_cast<ConsoleServer*>(cls)->librarySaid(text);
}

void* requestStarted(void*, const char* uri, MHD_Connection*) {
    auto* held = new ConsoleServer::Connection;
    held->controlInPath = pathHoldsControl(uri ? uri : "");
    return held;
}

void socketNotified(void* cls, MHD_Connection* connection, void** context,
                    MHD_ConnectionNotificationCode code) {
    auto& server = *static_cast<ConsoleServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* socket = new ConsoleServer::Socket;
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        socket->fd = info ? info->connect_fd : -1;
        socket->openedAt = std::chrono::steady_clock::now();
        *context = socket;
        server.socketOpened(socket);
    } else if (*context) {
        auto* socket = static_cast<ConsoleServer::Socket*>(*context);
        server.socketClosed(socket);
        delete socket;
        *context = nullptr;
    }
}

MHD_Result answer(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char* uploadData, size_t* uploadSize, void** state) {
    auto& callbacks = *static_cast<ConsoleServer::Callbacks*>(cls);
    auto& api = callbacks.api;
    // Each connection has a thread of its own: it yields to the bells' threads whenever both
    // want a core, however many clients there are and whatever they ask.
    thread_local bool yielding = false;
    if (!yielding) {
        yielding = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kConsoleNice);
    }
    auto* held = static_cast<ConsoleServer::Connection*>(*state);
    if (!held) {
        *state = held = new ConsoleServer::Connection;
    }
    if (!held->headersSeen) {
        held->headersSeen = true;
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (info && info->socket_context)
            callbacks.server.headersArrived(static_cast<ConsoleServer::Socket*>(info->socket_context));
        // A large body is taken in only from a user who may upload, a few at a time.
        if (ConsoleApi::bodyLimit(method, url ? url : "") > ConsoleApi::kLargestBody) {
            if (!api.mayUpload(header(connection, "Cookie")))
                held->uploadRefused = true;
            else if (!(held->uploadSlot = callbacks.server.takeUploadSlot()))
                held->uploadsBusy = true;
        }
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        if (held->uploadRefused || held->uploadsBusy ||
            held->body.size() + *uploadSize > ConsoleApi::bodyLimit(method, url ? url : ""))
            held->tooLarge = true;
        else
            held->body.append(uploadData, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    WebRequest request;
    request.method = method;
    request.path = url;
    const char* query = nullptr;
    // libmicrohttpd hands the path without its query; the query arguments come apart.
    MHD_get_connection_values(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
            auto& text = *static_cast<std::string*>(cls);
            text += (text.empty() ? "" : "&") + std::string(key) + "=" + (value ? value : "");
            return MHD_YES;
        },
        &request.query);
    (void)query;
    request.bodyTooLarge = held->tooLarge;
    if (!held->tooLarge)
        request.body = std::move(held->body);
    request.cookie = header(connection, "Cookie");
    request.acceptEncoding = header(connection, "Accept-Encoding");
    request.ifNoneMatch = header(connection, "If-None-Match");
    request.csrf = header(connection, "X-CSRF-Token");
    request.address = clientAddress(connection);
    WebResponse response;
    try {
        if (held->controlInPath)
            response = apiError(404, "not-found", "not found");
        else if (held->uploadRefused)
            response = apiError(403, "upload-refused", "log in as an operator or an admin to upload music");
        else if (held->uploadsBusy)
            response = apiError(503, "uploads-busy", "other uploads are under way; try again in a moment");
        else
            response = api.handle(request);
    } catch (const std::exception& error) {
        // Never the end of the program (and its bells) for one request.
        response = apiError(500, "internal", std::string("the console failed: ") + error.what());
    }

    MHD_Response* reply = nullptr;
    if (response.eventStream && response.status == 200) {
        auto* stream = new EventStream{api.events(), api.events().open()};
        reply = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &readEvents, stream, &freeEvents);
    } else if (!response.filePath.empty()) {
        // A file of the music library, sent from the disk as it is.
        const int fd = open(response.filePath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && fstat(fd, &info) == 0) {
            reply = MHD_create_response_from_fd(static_cast<std::uint64_t>(info.st_size), fd);
        } else {
            if (fd >= 0)
                close(fd);
            const std::string missing = R"({"error":"no such file in the music library","code":"not-found"})";
            reply = MHD_create_response_from_buffer(missing.size(), const_cast<char*>(missing.data()),
                                                    MHD_RESPMEM_MUST_COPY);
            response.status = 404;
            response.contentType = "application/json";
        }
    } else if (response.sharedBody) {
        // Sent from the shared text, which this answer keeps alive until it is sent.
        auto* kept = new std::shared_ptr<const std::string>(response.sharedBody);
        reply = MHD_create_response_from_buffer_with_free_callback_cls(
            (*kept)->size(), const_cast<char*>((*kept)->data()),
            [](void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }, kept);
    } else {
        reply = MHD_create_response_from_buffer(response.body.size(), const_cast<char*>(response.body.data()),
                                                MHD_RESPMEM_MUST_COPY);
    }
    if (!reply)
        return MHD_NO;
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    for (const auto& [name, value] : response.headers)
        MHD_add_response_header(reply, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
    MHD_destroy_response(reply);
    return queued;
}

void completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    delete static_cast<ConsoleServer::Connection*>(*state);
    *state = nullptr;
}

} // namespace

WebAddress parseWebAddress(const std::string& text) {
    WebAddress address;
    const std::size_t colon = text.rfind(':');
    std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    if (colon != std::string::npos) {
        address.host = text.substr(0, colon);
        if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']')
            address.host = address.host.substr(1, address.host.size() - 2);
    }
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || number < 0 || number > 65535)
        address.error =
            "--web needs [ADDRESS:]PORT with a port from 1 to 65535 (0: any free port), not \"" + text + "\"";
    address.port = static_cast<int>(number);
    return address;
}

ConsoleServer::ConsoleServer(ConsoleApi& api) : m_api(api) {}

std::atomic<int>* ConsoleServer::takeUploadSlot() {
    if (m_uploads.fetch_add(1) >= kParallelUploads) {
        m_uploads.fetch_sub(1);
        return nullptr;
    }
    return &m_uploads;
}

void ConsoleServer::librarySaid(std::string line) {
    std::lock_guard lock(m_saidMutex);
    const auto now = std::chrono::steady_clock::now();
    if (m_lastSaid != std::chrono::steady_clock::time_point{} && now - m_lastSaid < std::chrono::minutes(1)) {
        ++m_leftUnsaid;
        return;
    }
    m_lastSaid = now;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (m_leftUnsaid > 0)
        line += " (and " + std::to_string(m_leftUnsaid) + " more in the last minute)";
    std::fprintf(stderr, "ringvale: web console: %s\n", line.c_str());
    m_leftUnsaid = 0;
}

void ConsoleServer::socketOpened(Socket* socket) {
    std::lock_guard lock(m_socketsMutex);
    m_waitingForHeaders[socket] = true;
}

void ConsoleServer::socketClosed(Socket* socket) {
    // The server closes the socket's descriptor only after this returns: the watcher, under the
    // same lock, never shuts down a descriptor that has been reused.
    std::lock_guard lock(m_socketsMutex);
    m_waitingForHeaders.erase(socket);
}

void ConsoleServer::headersArrived(Socket* socket) {
    std::lock_guard lock(m_socketsMutex);
    const auto found = m_waitingForHeaders.find(socket);
    if (found != m_waitingForHeaders.end())
        found->second = false;
}

void ConsoleServer::watchHeaderDeadlines() {
    std::unique_lock lock(m_socketsMutex);
    while (m_watching) {
        m_watchWake.wait_for(lock, std::chrono::milliseconds(250));
        const auto now = std::chrono::steady_clock::now();
        const auto deadline =
            m_waitingForHeaders.size() > kConnectionLimit / 2 ? kBusyHeaderDeadline : kHeaderDeadline;
        for (auto& [socket, waiting] : m_waitingForHeaders) {
            if (waiting && now - socket->openedAt > deadline && socket->fd >= 0) {
                ::shutdown(socket->fd, SHUT_RDWR); // its thread sees the end and closes it
                waiting = false;
            }
        }
    }
}

ConsoleServer::~ConsoleServer() {
    stop();
}

std::string ConsoleServer::start(const WebAddress& address, const std::string& certPem,
                                 const std::string& keyPem) {
    if (!address.error.empty())
        return address.error;
    sockaddr_storage storage{};
    socklen_t length = 0;
    // poll(), not select(): a busy program holds descriptors beyond FD_SETSIZE.
    unsigned flags =
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL | MHD_USE_ERROR_LOG;
    if (address.host.empty() || address.host.find(':') == std::string::npos) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(address.port));
        if (address.host.empty())
            v4->sin_addr.s_addr = htonl(INADDR_ANY);
        else if (inet_pton(AF_INET, address.host.c_str(), &v4->sin_addr) != 1)
            return "--web: \"" + address.host + "\" is not an IP address of this machine";
        length = sizeof(sockaddr_in);
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(address.port));
        if (inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr) != 1)
            return "--web: \"" + address.host + "\" is not an IP address of this machine";
        length = sizeof(sockaddr_in6);
        flags |= MHD_USE_IPv6;
    }
    (void)length;
    const bool tls = !certPem.empty() && !keyPem.empty();
    if (tls)
        flags |= MHD_USE_TLS;
    m_callbacks = std::make_unique<Callbacks>(Callbacks{m_api, *this});
    MHD_OptionItem options[] = {
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&serverSaid), this},
        {MHD_OPTION_SOCK_ADDR, 0, &storage},
        {MHD_OPTION_THREAD_STACK_SIZE, static_cast<intptr_t>(kThreadStack), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&completed), nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&requestStarted), nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&socketNotified), this},
        {MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, kConnectionsPerAddress, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, nullptr},
        {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0, const_cast<char*>(certPem.c_str())},
        {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0, const_cast<char*>(keyPem.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    {
        std::lock_guard lock(m_socketsMutex);
        m_watching = true;
    }
    m_watcher = std::thread([this] { watchHeaderDeadlines(); });
    m_daemon = MHD_start_daemon(flags, static_cast<uint16_t>(address.port), nullptr, nullptr, &answer,
                                m_callbacks.get(), MHD_OPTION_ARRAY, options, MHD_OPTION_END);
    if (!m_daemon)
        stopWatching();
    if (!m_daemon)
        return "the console could not listen on " + (address.host.empty() ? std::string("*") : address.host) +
               ":" + std::to_string(address.port) +
               (tls ? " (is the certificate and key a valid PEM pair?)" : "");
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : address.port;
    return {};
}

void ConsoleServer::stopWatching() {
    {
        std::lock_guard lock(m_socketsMutex);
        m_watching = false;
    }
    m_watchWake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

void ConsoleServer::stop() {
    if (!m_daemon)
        return;
    m_api.stopping();
    m_api.events().closeAll();
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    stopWatching();
}

} // namespace ringvale
