/* A fake realtime clock for tests, loaded with LD_PRELOAD in place of the C library's
 * clock_gettime, clock_settime, gettimeofday, settimeofday and time.
 *
 *   HALVOREN_FAKE_CLOCK_START  epoch seconds the clock starts at (default: the real time)
 *   HALVOREN_FAKE_CLOCK_LOG    a file that gets one line per accepted set:
 *                              "<seconds>.<nanoseconds> <UTC time> <call>"
 *   HALVOREN_FAKE_CLOCK_EPERM  "1": every set is answered EPERM, as without CAP_SYS_TIME
 *
 * The fake time runs on with the monotonic clock. A set moves it and nothing else: the real
 * clock_settime and settimeofday are never called. Other clocks go to the real functions. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* Tells a test program that the fake is in place before it dares to set anything. */
const int halvoren_fake_clock_active = 1;

enum { kNanosecondsPerSecond = 1000000000 };

/* The kernel's limit for setting the time: its largest second less thirty years of uptime. */
static const long long kLastKernelSecond = 9223372036LL - 30LL * 365 * 24 * 3600;

typedef int (*ClockGettime)(clockid_t, struct timespec*);

static pthread_mutex_t state_lock = PTHREAD_MUTEX_INITIALIZER;
static int started;
static struct timespec fake_at_anchor; /* the fake time when the monotonic clock read... */
static struct timespec anchor;         /* ...this */

static ClockGettime RealClockGettime(void) {
  static ClockGettime real;
  if (real == NULL) {
    void* symbol = dlsym(RTLD_NEXT, "clock_gettime");
    memcpy(&real, &symbol, sizeof real);
  }
  return real;
}

static struct timespec Monotonic(void) {
  struct timespec now;
  RealClockGettime()(CLOCK_MONOTONIC, &now);
  return now;
}

static struct timespec Normalized(long long seconds, long long nanoseconds) {
  seconds += nanoseconds / kNanosecondsPerSecond;
  nanoseconds %= kNanosecondsPerSecond;
  if (nanoseconds < 0) {
    nanoseconds += kNanosecondsPerSecond;
    --seconds;
  }
  struct timespec time = {(time_t)seconds, (long)nanoseconds};
  return time;
}

/* Call with the lock held. */
static void StartOnce(void) {
  if (started) return;
  started = 1;
  anchor = Monotonic();
  const char* start = getenv("HALVOREN_FAKE_CLOCK_START");
  char* end = NULL;
  long long seconds = start != NULL ? strtoll(start, &end, 10) : 0;
  if (start != NULL && *start != '\0' && *end == '\0') {
    fake_at_anchor = Normalized(seconds, 0);
  } else {
    RealClockGettime()(CLOCK_REALTIME, &fake_at_anchor);
  }
}

static struct timespec FakeNow(void) {
  pthread_mutex_lock(&state_lock);
  StartOnce();
  const struct timespec mono = Monotonic();
  const struct timespec now =
      Normalized((long long)fake_at_anchor.tv_sec + (mono.tv_sec - anchor.tv_sec),
                 (long long)fake_at_anchor.tv_nsec + (mono.tv_nsec - anchor.tv_nsec));
  pthread_mutex_unlock(&state_lock);
  return now;
}

static void Record(const struct timespec* time, const char* call) {
  const char* path = getenv("HALVOREN_FAKE_CLOCK_LOG");
  if (path == NULL || *path == '\0') return;
  struct tm utc;
  char when[64] = "?";
  if (gmtime_r(&time->tv_sec, &utc) != NULL)
    strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  char line[160];
  const int length = snprintf(line, sizeof line, "%lld.%09ld %s %s\n", (long long)time->tv_sec,
                              time->tv_nsec, when, call);
  const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return;
  if (write(file, line, (size_t)length) < 0) { /* nothing more to be done from in here */
  }
  close(file);
}

static int Denied(void) {
  const char* deny = getenv("HALVOREN_FAKE_CLOCK_EPERM");
  if (deny == NULL || strcmp(deny, "1") != 0) return 0;
  errno = EPERM;
  return 1;
}

/* Answers as the kernel does: a bad time is EINVAL before the right to set is looked at. */
static int FakeSet(const struct timespec* time, const char* call) {
  if (time->tv_sec < 0 || time->tv_sec >= kLastKernelSecond || time->tv_nsec < 0 ||
      time->tv_nsec >= kNanosecondsPerSecond) {
    errno = EINVAL;
    return -1;
  }
  if (Denied()) return -1;
  pthread_mutex_lock(&state_lock);
  StartOnce();
  fake_at_anchor = *time;
  anchor = Monotonic();
  Record(time, call);
  pthread_mutex_unlock(&state_lock);
  return 0;
}

int clock_gettime(clockid_t clock, struct timespec* time) {
  if (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE) {
    return RealClockGettime()(clock, time);
  }
  *time = FakeNow();
  return 0;
}

int clock_settime(clockid_t clock, const struct timespec* time) {
  if (clock != CLOCK_REALTIME) {
    errno = EINVAL; /* the other clocks cannot be set, and are not the fake's to pass on */
    return -1;
  }
  return FakeSet(time, "clock_settime");
}

int gettimeofday(struct timeval* restrict time, void* restrict zone) {
  const struct timespec now = FakeNow();
  time->tv_sec = now.tv_sec;
  time->tv_usec = now.tv_nsec / 1000;
  if (zone != NULL) memset(zone, 0, sizeof(struct timezone));
  return 0;
}

int settimeofday(const struct timeval* time, const struct timezone* zone) {
  (void)zone; /* the kernel's time zone is not faked: a set of it alone changes nothing */
  if (time == NULL) return Denied() ? -1 : 0;
  if (time->tv_usec < 0 || time->tv_usec >= 1000000) {
    errno = EINVAL;
    return -1;
  }
  const struct timespec wanted = {time->tv_sec, time->tv_usec * 1000};
  return FakeSet(&wanted, "settimeofday");
}

time_t time(time_t* result) {
  const time_t now = FakeNow().tv_sec;
  if (result != NULL) *result = now;
  return now;
}
