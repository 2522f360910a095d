// POSIX: the calling thread's nice value, policy and the processors it may run on.
#include <pthread.h>
#include <sched.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "channel-host/harness/host_state/thread_scheduling.h"
#include "veltrane/base/format_text.h"

// Take copies sizeof affinity bytes out of a cpu_set_t, so a larger array would make memcpy read
// past the end of the set.
static_assert(sizeof(ThreadScheduling::affinity) <= sizeof(cpu_set_t),
              "the affinity is read as a cpu_set_t");

namespace {

// The default also covers the -1 that Take stores when the policy cannot be read.
const char* PolicyName(int policy) {
  switch (policy) {
    case SCHED_OTHER:
      return "SCHED_OTHER";
    case SCHED_BATCH:
      return "SCHED_BATCH";
    case SCHED_IDLE:
      return "SCHED_IDLE";
    case SCHED_FIFO:
      return "SCHED_FIFO";
    case SCHED_RR:
      return "SCHED_RR";
    default:
      return "an unknown policy";
  }
}

}  // namespace

// Each call here asks about the thread that runs it, so two snapshots are comparable only when
// both are taken on the same thread.
void ThreadScheduling::Take() {
  // For a thread id, Linux gives that thread's nice value alone.
  priority = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  sched_param parameters;
  // The call requires `parameters`, but only the policy is kept.
  if (pthread_getschedparam(pthread_self(), &policy, &parameters) != 0) policy = -1;
  cpu_set_t set;
  CPU_ZERO(&set);
  // Here 0 means the calling thread. On failure the set is emptied, so the mask has a defined
  // value, which FormatProcessors shows as "none".
  if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_ZERO(&set);
  memcpy(affinity, &set, sizeof affinity);
}

// Reports the first difference only, in the order nice value, policy, processors; a change of
// policy is not mentioned while the nice value differs too.
bool ThreadScheduling::Differs(const ThreadScheduling& later, char* what, size_t whatSize) const {
  if (later.priority != priority) {
    FormatText(what, whatSize, "the calling thread's priority went from nice %d to nice %d",
               priority, later.priority);
  } else if (later.policy != policy) {
    FormatText(what, whatSize, "the calling thread's scheduling went from %s to %s",
               PolicyName(policy), PolicyName(later.policy));
  } else if (memcmp(later.affinity, affinity, sizeof affinity) != 0) {
    const int words = static_cast<int>(sizeof affinity / sizeof affinity[0]);
    char from[64], to[64];
    FormatProcessors(affinity, words, from, sizeof from);
    FormatProcessors(later.affinity, words, to, sizeof to);
    FormatText(what, whatSize, "the calling thread's processors went from %s to %s", from, to);
  } else {
    return false;
  }
  return true;
}
