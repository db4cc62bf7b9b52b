/*
 * Answers HTTP requests on the loopback address with one accepting thread and one further thread
 * per connection, each of which reads a single request head, looks up its path, writes a single
 * answer and closes. The listening socket and the wake pipe are opened before the accepting thread
 * starts, so its loop can use both at once. One mutex guards the routes, the request count and the
 * list of connection threads, while the stop flag is atomic because the loops also read it without
 * the lock. Stopping wakes the accepting thread through the pipe and stalled answers through the
 * condition variable, then joins the acceptor first, since it is the one that adds connection
 * threads.
 */
#include "support/TestHttpServer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace rideout::test {
namespace {

const char* reasonFor(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// send() may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL
// turns a write to a closed connection into an error; without it SIGPIPE could end the whole test
// program.
void sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went away (a fetch that gave up): nothing to do
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

TestHttpServer::TestHttpServer() = default;

TestHttpServer::~TestHttpServer() { stop(); }

void TestHttpServer::route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

void TestHttpServer::route(const std::string& path, HttpResponse fixed) {
    // The fixed answer is kept in a handler that returns a copy for each request, so serve() has
    // one kind of route to deal with.
    route(path, [fixed](const HttpRequest&) { return fixed; });
}

bool TestHttpServer::start() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        std::perror("TestHttpServer: socket");
        return false;
    }
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so test programs running side by side do not
    // collide; getsockname() below reads back the number that url() needs.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        std::perror("TestHttpServer: bind/listen");
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        std::perror("TestHttpServer: pipe");
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

void TestHttpServer::stop() {
    // Covers a server that never started and one already stopped, so the destructor can follow an
    // explicit stop().
    if (!acceptor_.joinable()) return;
    {
        // Set under the mutex although it is atomic: otherwise waitOrStop() could test the flag,
        // miss the notification and sleep out its whole stall.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    const char byte = 1;
    // The acceptor polls with no timeout, so this byte is what ends its wait.
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &byte, 1);
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined without it: serve() locks the same mutex, and
        // joining while holding it would deadlock.
        connections.swap(connections_);
    }
    for (auto& t : connections) t.join();
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
    listenFd_ = wakePipe_[0] = wakePipe_[1] = -1;
}

std::string TestHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::size_t TestHttpServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// True when the server is stopping, false when the full time has passed.
bool TestHttpServer::waitOrStop(double seconds) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::duration<double>(seconds),
                          [this] { return stopping_.load(); });
}

void TestHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // stop() may have begun after poll() returned, so the flag is read again and a late
        // connection is closed unanswered.
        if (stopping_) {
            ::close(fd);
            return;
        }
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void TestHttpServer::serve(int fd) {
    std::string head;
    char buffer[4096];
    // A silent client holds the thread for about 5 s at most, and the 50 ms polls let a stop be
    // noticed sooner. If the head is cut short, it is still answered as long as its first line is
    // whole.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (head.find("\r\n\r\n") == std::string::npos && !stopping_ &&
           std::chrono::steady_clock::now() < deadline && head.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    HttpRequest request;
    const std::size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos) {
        ::close(fd);
        return;
    }
    const std::string line = head.substr(0, lineEnd);
    const std::size_t s1 = line.find(' ');
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, giving the target "/a?b=1" and the
    // path "/a". A line without two spaces leaves all three fields empty.
    const std::size_t s2 = line.find(' ', s1 == std::string::npos ? 0 : s1 + 1);
    if (s1 != std::string::npos && s2 != std::string::npos) {
        request.method = line.substr(0, s1);
        request.target = line.substr(s1 + 1, s2 - s1 - 1);
        request.path = request.target.substr(0, request.target.find('?'));
    }

    Handler handler;
    {
        std::lock_guard lock(mutex_);
        ++requests_;
        auto it = routes_.find(request.path);
        // Copied so that the handler runs without the lock: it may be slow, or call route() or
        // requestCount() itself, without blocking the other threads.
        if (it != routes_.end()) handler = it->second;
    }
    HttpResponse response;
    if (handler) {
        response = handler(request);
    } else {
        response.status = 404;
        response.body = "not found: " + request.path;
    }
    if (response.stallSeconds > 0 && waitOrStop(response.stallSeconds)) {
        ::close(fd);
        return;
    }

    std::string out;
    if (!response.bodyOnly) {
        out = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonFor(response.status) + "\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        if (response.sendLength) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
        out += "Connection: close\r\n\r\n";
    }
    // HEAD gets the same headers, the body's length included, but no body.
    if (request.method != "HEAD") out += response.body;
    sendAll(fd, out);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace rideout::test
