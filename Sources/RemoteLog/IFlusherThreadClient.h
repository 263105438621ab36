#pragma once

namespace log4cplus {
namespace helpers {

class FlusherThread;

//! Implemented by the owner of a FlusherThread to be called back once per
//! period.
class IFlusherThreadClient {
protected:
    virtual ~IFlusherThreadClient() {}

    //! Called on the flusher thread while the thread's own access_mutex is
    //! held, so a client that takes its own lock here takes it second.
    virtual void ftcFlush() = 0;

    friend class FlusherThread;
};

} // namespace helpers
} // namespace log4cplus
