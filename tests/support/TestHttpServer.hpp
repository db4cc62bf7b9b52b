#pragma once
// A tiny HTTP/1.1 server for tests: binds 127.0.0.1 on port 0, answers each connection on its own
// thread from a table of routes, and stops by itself when destroyed. Not for anything but tests.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rideout::test {

struct HttpRequest {
    std::string method;
    std::string target;  ///< as sent: path and query
    std::string path;    ///< without the query
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  ///< extra header lines
    bool sendLength = true;    ///< false: no Content-Length, the body ends when the connection does
    double stallSeconds = 0;   ///< wait this long (or until the server stops) before answering
    bool bodyOnly = false;     ///< true: the body is sent alone, with no status line or headers
};

class TestHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    /// Answers requests for this path (query ignored); unknown paths get 404.
    void route(const std::string& path, Handler handler);
    void route(const std::string& path, HttpResponse fixed);

    /// Binds 127.0.0.1:0 and starts answering; false (with a message on stderr) on failure.
    bool start();
    /// Stops answering, wakes stalled answers and joins every thread. Safe to call twice.
    void stop();

    int port() const { return port_; }
    /// "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;
    std::size_t requestCount() const;

private:
    void acceptLoop();
    void serve(int fd);
    bool waitOrStop(double seconds);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, Handler> routes_;
    std::vector<std::thread> connections_;
    std::size_t requests_ = 0;
    std::atomic<bool> stopping_{false};
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread acceptor_;
};

}  // namespace rideout::test
