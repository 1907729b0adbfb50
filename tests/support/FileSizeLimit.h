// A full disk for as long as the object lives, without root or a special
// file system: no file of this process may grow beyond the limit, and a write
// that would is refused with EFBIG (SIGXFSZ, which would end the process, is
// ignored meanwhile). Both are put back when it goes.
//
// The limit counts for every file the process writes, the file that captures
// standard error in a test included: keep it above what the test expects to
// read there.
#pragma once

#include <sys/resource.h>
#include <csignal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return m_ok; }

private:
    rlimit m_before{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_ok = false;
};
