#include "RemoteLog/FlusherThread.h"

#include <log4cplus/helpers/loglog.h>

namespace log4cplus {
namespace helpers {

FlusherThread::FlusherThread(IFlusherThreadClient& ftc, unsigned long waitMillis)
    : ftc(ftc), trigger_ev(false), exit_flag(false), waitMillis(waitMillis) {}

FlusherThread::~FlusherThread() {}

void FlusherThread::run() {
    for (;;) {
        // A signal and the end of the period lead to the same check below.
        trigger_ev.timed_wait(waitMillis);
        getLogLog().debug(LOG4CPLUS_TEXT("FlusherThread::run()- running..."));

        thread::MutexGuard guard(access_mutex);
        // The event stays signalled until reset: without this the wait
        // above would return at once for ever.
        trigger_ev.reset();
        if (exit_flag)
            return;
        ftc.ftcFlush();
    }
}

void FlusherThread::terminate() {
    {
        // Taking the lock waits for a callback in progress.
        thread::MutexGuard guard(access_mutex);
        exit_flag = true;
        trigger_ev.signal();
    }
    join();
}

} // namespace helpers
} // namespace log4cplus
