// The demo's stand-in for the log service: the test collector on
// 127.0.0.1:80. It writes "ready" to standard output once it listens, and on
// SIGTERM or SIGINT writes what it received to the file named by its one
// argument, the token in each path replaced by "<token>": it is a secret.

#include "Collector.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>

#include <pthread.h>

namespace {

std::string withoutToken(const std::string& target) {
    const std::string prefix = "/bulk/";
    const auto end = target.find('/', prefix.size());
    if (target.rfind(prefix, 0) != 0 || end == std::string::npos)
        return target;
    return prefix + "<token>" + target.substr(end);
}

void writeRequests(const palvorin::test::Collector& collector, std::ostream& out) {
    const auto requests = collector.requests();
    out << requests.size() << " request(s) on " << collector.connectionCount()
        << " connection(s)\n";
    for (const auto& request : requests) {
        out << request.method << ' ' << withoutToken(request.target) << ' ' << request.version
            << '\n';
        for (const auto& [name, value] : request.headers)
            out << name << ": " << value << '\n';
        out << '\n' << request.body;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: demo_collector OUTPUT_FILE\n";
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // Blocked before the collector's threads start, so they inherit it.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    try {
        palvorin::test::Collector collector;
        std::cout << "ready" << std::endl;
        int signal = 0;
        sigwait(&stop, &signal);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        writeRequests(collector, out);
        return out ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "demo_collector: " << error.what() << '\n';
        return 1;
    }
}
