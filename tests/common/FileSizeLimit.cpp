#include "common/FileSizeLimit.h"

#include <stdexcept>

TFileSizeLimit::TFileSizeLimit(rlim_t bytes)
{
    // Without this the process would be killed by SIGXFSZ instead of seeing the error.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &ignore, &savedSignal_) != 0 || getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        throw std::runtime_error("cannot limit the file size");
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        sigaction(SIGXFSZ, &savedSignal_, nullptr);
        throw std::runtime_error("cannot limit the file size");
    }
}

TFileSizeLimit::~TFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &savedSignal_, nullptr);
}
