/*
 * Serves a GroupService over HTTP, and optionally TLS, by turning each request into a SimRequest,
 * passing it to the service, and shaping the SimResponse into a whole, cut, stalled, trickled,
 * generated or oversized body before recording it. Configure gives the plain and TLS servers the
 * same settings and one handler, so both reach the same service. Bind, and BindTls if wanted, come
 * before Serve or Start. Stop sets the flag that releases held requests and stops both listeners,
 * which makes Serve return.
 */
#include "groupsim/SimServer.h"

#include <httplib.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "service/ServiceHosts.h"

namespace groupsim {
namespace {

namespace hosts = tessaly::hosts;

using Clock = std::chrono::steady_clock;

// Splits the request into host, path and query, for both request-target forms.
SimRequest ToSimRequest(const httplib::Request& req) {
    SimRequest s;
    s.method = req.method;
    std::string target = req.target;
    std::string host;
    if (target.compare(0, 7, "http://") == 0) {
        const std::size_t slash = target.find('/', 7);
        host = target.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    } else {
        host = req.get_header_value("Host");
    }
    // The port is dropped and the host lower-cased, so the service matches host names whatever
    // port or letter case the client used.
    if (const auto colon = host.find(':'); colon != std::string::npos) host.erase(colon);
    s.host = Lower(host);
    const std::size_t q = target.find('?');
    s.path = target.substr(0, q);
    s.query = q == std::string::npos ? "" : target.substr(q + 1);
    s.body = req.body;
    s.cookies = req.get_header_value("Cookie");
    return s;
}

// Waits a little for `server` to accept connections (a server stops only once it has started).
void AwaitRunning(const httplib::Server& server) {
    // Polls every millisecond and returns after five seconds either way, so the server is not sure
    // to be running afterwards.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!server.is_running() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

SimServer::SimServer(GroupService& service, int threads)
    : service_(service), threads_(threads), server_(std::make_unique<httplib::Server>()) {
    // The plain server is configured here; the TLS one only in BindTls.
    Configure(*server_, "http");
}

void SimServer::Configure(httplib::Server& server, const std::string& scheme) {
    // Copied by value into the factory, which the library calls when a listener starts, so each
    // server gets its own pool of this many workers.
    const int threads = threads_;
    server.new_task_queue = [threads] {
        return new httplib::ThreadPool(static_cast<std::size_t>(threads));
    };
    server.set_tcp_nodelay(true);  // headers and body go out in separate writes
    // Many requests may share one connection, which may stay idle up to 30 s; a request body over
    // 4 MiB is refused by the library.
    server.set_keep_alive_max_count(10000);
    server.set_keep_alive_timeout(30);
    server.set_read_timeout(30, 0);
    server.set_payload_max_length(4u * 1024 * 1024);
    // Every method and path goes to one handler (bodies are read before it is called).
    auto handler = [this, scheme](const httplib::Request& req, httplib::Response& res) {
        const auto t0 = Clock::now();
        const SimRequest sim = ToSimRequest(req);
        // Only a subdomain of the file-store host counts, such as one starting "f1.": the bare
        // file-store name is neither longer than it nor ends with its dotted form.
        const bool fileStore = sim.host.size() > std::string_view(hosts::kFileStore).size() &&
                               sim.host.ends_with(std::string(".") + hosts::kFileStore);
        if (fileStore) service_.EnterFileStore();
        SimResponse out = service_.Handle(sim);
        if (out.latencyMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(out.latencyMs));
        // LeaveFileStore comes after the latency sleep, so the service counts a file-store request
        // as in progress through Handle and any delay.
        if (fileStore) service_.LeaveFileStore();
        if (out.mode == SimResponse::Body::Hang) {
            // Never answered: the request is held until the server stops (ten minutes at
            // most); then the connection is closed without a status line.
            const auto until = Clock::now() + std::chrono::minutes(10);
            // Polls every 20 ms, so Stop releases a held request within about that time.
            while (!stopping_ && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // With a one-byte body, the DropHalf provider finds offset 0 not below 1 / 2 = 0 and
            // returns false before writing anything.
            out.mode = SimResponse::Body::DropHalf;
            out.body = "x";  // nothing of it is sent
        }
        res.status = out.status;
        for (auto& [name, value] : out.headers) res.headers.emplace(name, value);
        // The size that is recorded; the Generated and Oversize cases replace it with the length
        // they announce.
        std::size_t bytes = out.body.size();
        switch (out.mode) {
            case SimResponse::Body::Whole:
                res.set_content(out.body, out.contentType.c_str());  // the library copies it
                break;
            case SimResponse::Body::DropHalf: {
                auto body = std::make_shared<std::string>(std::move(out.body));
                res.set_content_provider(
                    body->size(), out.contentType.c_str(),
                    [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // The first call writes the first half; the next, at offset size/2,
                        // returns false and the library drops the connection. For a 1000-byte body
                        // 500 bytes go out.
                        if (offset >= body->size() / 2) return false;  // hang up mid-body
                        sink.write(body->data(), body->size() / 2);
                        return true;
                    });
                break;
            }
            case SimResponse::Body::Stall: {
                auto body = std::make_shared<std::string>(std::move(out.body));
                res.set_content_provider(
                    body->size(), out.contentType.c_str(),
                    [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        if (offset == 0) {
                            sink.write(body->data(), body->size() / 2);
                            return true;
                        }
                        // Every call after the first waits 3 s before giving up, so the client
                        // sees a silent connection before the hang-up.
                        std::this_thread::sleep_for(std::chrono::seconds(3));
                        return false;
                    });
                break;
            }
            case SimResponse::Body::Trickle: {
                auto body = std::make_shared<std::string>(std::move(out.body));
                res.set_content_provider(
                    body->size(), out.contentType.c_str(),
                    [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        // Each call waits 100 ms and sends at most 64 bytes from the current
                        // offset: a 640-byte body takes ten calls, about a second.
                        const std::size_t n = std::min<std::size_t>(64, body->size() - offset);
                        sink.write(body->data() + offset, n);
                        return true;
                    });
                break;
            }
            case SimResponse::Body::Hang:  // turned into a hang-up above
                break;
            case SimResponse::Body::Generated: {
                bytes = out.generatedBytes;
                res.set_content_provider(
                    out.generatedBytes, out.contentType.c_str(),
                    [generate = std::move(out.generate), total = out.generatedBytes](
                        std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                        // Blocks hold at most 256 KiB and never pass the announced total, so a
                        // large file is made a stretch at a time; a false return from sink.write
                        // ends the transfer once the client is gone.
                        std::string block(
                            std::min<std::size_t>({length, 256u * 1024, total - offset}), '\0');
                        generate(offset, block.data(), block.size());
                        return sink.write(block.data(), block.size());
                    });
                break;
            }
            case SimResponse::Body::Oversize: {
                bytes = out.oversizeBytes;
                res.set_content_provider(
                    out.oversizeBytes, "text/html",
                    [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                        // The offset is ignored: every call writes up to 64 KiB of the same markup
                        // until the announced oversizeBytes are out.
                        static const std::string chunk =
                            "<p><a href=\"/filler\">filler</a> text text text text</p>\n";
                        std::string block;
                        while (block.size() < 65536) block += chunk;
                        const std::size_t n = std::min(length, block.size());
                        (void)offset;
                        sink.write(block.data(), n);
                        return true;
                    });
                break;
            }
        }
        // Requests to the groupsim.control host are not recorded. The entry holds the time since
        // t0, through any latency or hang, and t0 itself in steady-clock milliseconds.
        if (sim.host != "groupsim.control") {
            service_.Record(LogEntry{
                sim.method, sim.host, sim.path + (sim.query.empty() ? "" : "?" + sim.query),
                out.status, bytes,
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), scheme,
                std::chrono::duration<double, std::milli>(t0.time_since_epoch()).count()});
        }
    };
    // The pattern ".*" sends every path of these five methods to the one handler.
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
}

SimServer::~SimServer() {
    // Stop comes first so held requests and both listeners end and the threads can be joined;
    // Serve already joins tlsThread_ itself, hence the joinable checks.
    Stop();
    if (thread_.joinable()) thread_.join();
    if (tlsThread_.joinable()) tlsThread_.join();
}

int SimServer::Bind(const std::string& address, int port) {
    if (port == 0) {
        // Port 0 asks the library for a free port and stores the one it picked; a failed bind
        // stores -1.
        port_ = server_->bind_to_any_port(address);
    } else {
        port_ = server_->bind_to_port(address, port) ? port : -1;
    }
    return port_;
}

int SimServer::BindTls(const std::string& address, int port, const std::string& certFile,
                       const std::string& keyFile) {
    // Reset first so any failure returns -1; the TLS server is kept only once bound, so Serve and
    // Running ignore one that could not bind.
    tlsPort_ = -1;
    auto server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    if (!server->is_valid()) return -1;  // unreadable files, or a key that does not fit
    // Configured before binding, with "https" as the scheme in its log entries.
    Configure(*server, "https");
    if (port == 0) {
        tlsPort_ = server->bind_to_any_port(address);
    } else {
        tlsPort_ = server->bind_to_port(address, port) ? port : -1;
    }
    if (tlsPort_ > 0) tlsServer_ = std::move(server);
    return tlsPort_;
}

// The TLS listener starts on tlsThread_ and is waited for, then the plain listener blocks this
// thread until stopped; the TLS listener is then stopped and joined, so no serving thread outlives
// Serve.
void SimServer::Serve() {
    if (tlsServer_) {
        tlsThread_ = std::thread([this] { tlsServer_->listen_after_bind(); });
        AwaitRunning(*tlsServer_);
    }
    server_->listen_after_bind();
    if (tlsServer_) {
        tlsServer_->stop();
        tlsThread_.join();
    }
}

void SimServer::Start() {
    // Serve runs on thread_, which the destructor joins.
    thread_ = std::thread([this] { Serve(); });
    AwaitRunning(*server_);
}

bool SimServer::Running() const {
    // With no TLS server only the plain listener counts.
    return server_->is_running() && (!tlsServer_ || tlsServer_->is_running());
}

void SimServer::Stop() {
    // Set before the listeners stop, so handlers holding a Hang request leave their wait.
    stopping_ = true;
    server_->stop();
    if (tlsServer_) tlsServer_->stop();
}

}  // namespace groupsim
