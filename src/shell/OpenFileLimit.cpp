/*
 * Lifts the process's soft descriptor limit to its hard one.
 */
#include "shell/OpenFileLimit.h"

#include <sys/resource.h>

uint64_t RaiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // The copy replaces limit only on success, so a refusal returns the old soft value.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return static_cast<uint64_t>(limit.rlim_cur);
}
