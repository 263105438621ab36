/*
 * Checks that a log appender whose background thread cannot be started does not take the other
 * appenders down with it. The program defines its own pthread_create, which passes calls on or
 * fails them according to a flag. The test raises the flag just while the configuration is read,
 * then logs through the file appender and looks at both the diagnostics and the log file.
 */
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <log4cplus/configurator.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "DiagnosticCapture.h"

namespace {

// Atomic, because the replacement below reads it on whichever thread is starting another.
std::atomic<bool> threadStartsFail{false};

} // namespace

// Threads start as usual unless the test says otherwise.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*body)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT skips this definition and finds the one behind it, where a plain lookup by name
    // could return this function and recurse. The result is kept after the first call.
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    // The pthread functions return the error number and do not set errno, so the failure is
    // reported the same way.
    return threadStartsFail ? EAGAIN : next(thread, attributes, body, argument);
}

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AppenderStart, FlusherThatCannotStartLeavesTheFileAppenderWorking) {
    // A writable array, since mkdtemp puts the generated name over the X characters.
    char pattern[] = "/tmp/appender-start.XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const fs::path file = folder / "game.log";
    std::istringstream properties("log4cplus.rootLogger=DEBUG, File, LogglyLog\n"
                                  "log4cplus.appender.File=log4cplus::FileAppender\n"
                                  "log4cplus.appender.File.File=" +
                                  file.string() +
                                  "\n"
                                  "log4cplus.appender.LogglyLog=log4cplus::LogglyAppender\n"
                                  "log4cplus.appender.LogglyLog.logServer=127.0.0.1\n");
    log4cplus::Hierarchy hierarchy;
    palvorin::test::DiagnosticCapture capture;

    threadStartsFail = true;
    log4cplus::PropertyConfigurator(properties, hierarchy).configure();
    // Cleared before logging, so that the failure touches nothing but the configuration.
    threadStartsFail = false;
    LOG4CPLUS_INFO(hierarchy.getInstance("brinwell"), "still logged");
    // Shutting down closes the appenders, so the log file is complete when it is read below.
    hierarchy.shutdown();

    const std::string diagnostics = capture.text();
    EXPECT_NE(diagnostics.find(
                  "PropertyConfigurator::configureAppenders()- Error while creating Appender: "),
              std::string::npos)
        << diagnostics;
    // When a constructor throws, the object's own destructor does not run, just those of its
    // bases. The absent message shows that the appender cleaned up before that.
    EXPECT_EQ(diagnostics.find("did not call destructorImpl"), std::string::npos) << diagnostics;
    EXPECT_NE(readFile(file).find("still logged"), std::string::npos);
    fs::remove_all(folder);
}

} // namespace
