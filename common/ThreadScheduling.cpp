#include "ThreadScheduling.h"

#include <QtGlobal>

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's struct sched_attr in its first version; glibc does not declare it, and the
// kernel's header clashes with <sched.h>.
struct SchedAttr {
    quint32 size = sizeof(SchedAttr);
    quint32 policy = 0;
    quint64 flags = 0;
    qint32 nice = 0;
    quint32 priority = 0;
    quint64 runtime = 0, deadline = 0, period = 0;
};
static_assert(sizeof(SchedAttr) == 48);

} // namespace

namespace scheduling {

bool kurzeZeitscheibe() {
    errno = 0;
    const int niceValue = getpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)));
    if (errno != 0)
        return false;
    SchedAttr attr;
    attr.policy = SCHED_OTHER;
    attr.nice = niceValue;
    attr.runtime = 100'000; // ns, the least the kernel accepts
    return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

} // namespace scheduling
