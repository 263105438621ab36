#pragma once

#include <log4cplus/thread/syncprims.h>
#include <log4cplus/thread/threads.h>

#include "RemoteLog/IFlusherThreadClient.h"

namespace log4cplus {
namespace helpers {

//! Calls its client's ftcFlush() every waitMillis milliseconds, each period
//! counted from the end of the previous callback, until terminate().
//!
//! Own it through a SharedObjectPtr (the running thread holds a reference
//! to it) and start() it right after construction: a never-started thread
//! must not be destroyed.
class FlusherThread : public thread::AbstractThread {
public:
    FlusherThread(IFlusherThreadClient& ftc, unsigned long waitMillis);
    ~FlusherThread() override;

    void run() override;

    //! Waits for a callback in progress, makes the thread end without a
    //! further callback, and joins it. Call once; a second call throws
    //! std::logic_error. Never call it from the callback, nor while holding
    //! a lock that the callback takes.
    void terminate();

protected:
    //! the client called back; not owned
    IFlusherThreadClient& ftc;

    //! only terminate() signals it; run() resets it on every pass
    thread::ManualResetEvent trigger_ev;

    //! set by terminate(); guarded by access_mutex
    bool exit_flag;

    //! the wait before each callback
    unsigned long waitMillis;
};

} // namespace helpers
} // namespace log4cplus
