/*
 * Drops the calling thread's priority, trying the idle scheduling class first and a nice value
 * second.
 */
#include "core/engine/threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace engine {

void lowerThisThreadsPriority() {
    // SCHED_IDLE needs priority zero, which the value-initialized sched_param holds.
    const sched_param idle{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle) != 0)
        setpriority(PRIO_PROCESS, id_t(gettid()), 19);
}

}  // namespace engine
