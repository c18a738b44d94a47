/* A fake realtime clock for tests, loaded with LD_PRELOAD in place of the C library's
 * clock_gettime, clock_settime, gettimeofday, settimeofday and time; and with it a fake
 * hardware clock, /etc/adjtime, the capability question and the system log, so that the real
 * program under test reaches none of this machine's.
 *
 *   HALVOREN_FAKE_CLOCK_START  epoch seconds the clock starts at (default: the real time)
 *   HALVOREN_FAKE_CLOCK_LOG    a file that gets one line per accepted set:
 *                              "<seconds>.<nanoseconds> <UTC time> <call>"
 *   HALVOREN_FAKE_CLOCK_EPERM  "1": every set is answered EPERM, as without CAP_SYS_TIME
 *   HALVOREN_FAKE_CLOCK_NO_CAP_SYS_TIME
 *                              "1": capget says CAP_SYS_TIME is missing from the effective
 *                              set (though permitted); otherwise it says it is there in both
 *                              (the tests run without it)
 *   HALVOREN_FAKE_RTC_LOG      a file that gets one line per hardware clock set:
 *                              "<device> YYYY-MM-DD HH:MM:SS", the fields as they were given
 *   HALVOREN_FAKE_RTC_ERROR    an errno name: ENOENT, ENODEV, ENXIO, EBUSY or EACCES make the
 *                              open of the device fail; EINVAL, EPERM or EIO the set
 *   HALVOREN_FAKE_ADJTIME      a file read in place of /etc/adjtime; without it there is none
 *   HALVOREN_FAKE_ADJTIME_ERROR an errno name that the open of /etc/adjtime fails with
 *   HALVOREN_FAKE_SYSLOG       a file that gets one line per syslog() call:
 *                              "<facility>.<level> <identifier>[<pid>]: <message>";
 *                              without it the lines are dropped
 *   HALVOREN_FAKE_ROOT         a folder that stands in for / where the saved clocks are kept:
 *                              the folders /etc and /var/lib/systemd/timesync open as
 *                              <root>/etc and <root>/var/lib/systemd/timesync; without it
 *                              neither is there; so also /run/systemd, /run/systemd/timesync
 *                              and /var/lib/halvoren, opened or watched with inotify
 *   HALVOREN_FAKE_KERNEL_MAXERROR_FILE
 *                              a file whose text is the maximum error in microseconds that
 *                              adjtimex reports, read at each call; without it 16000000
 *                              (unsynchronized). A call that would change anything is EPERM
 *   HALVOREN_FAKE_RTC_TIME     "YYYY-MM-DD HH:MM:SS": what RTC_RD_TIME reads at the start,
 *                              running on from there; without it the read is EINVAL
 *   HALVOREN_FAKE_RTC_HEALTH   RTC_VL_READ's flags, in decimal; without it the request is
 *                              ENOTTY, as for a driver that does not tell
 *
 * On a 32-bit system the C library has each time call twice: the 64-bit one, which the headers
 * here name (the program is built with _TIME_BITS=64), and the 32-bit one under the plain name,
 * for code built without it; both are replaced. So are open and open64, openat and openat64.
 *
 * The fake time runs on with the monotonic clock. A set moves it and nothing else: the real
 * clock_settime and settimeofday are never called. Other clocks go to the real functions.
 * Any /dev/rtc path opens the fake hardware clock, and no hardware clock request ever reaches
 * the real ioctl: not even on a descriptor the fake did not open. The folders of the saved
 * clocks' files are never this machine's. */
/* The log calls are replaced by name; the checking forms that fortified callers use are
 * replaced beside them. */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/rtc.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

/* The C library's name of a 64-bit time call: where time_t is 32 bits wide by default, the
 * plain name is the 32-bit call. */
#if __TIMESIZE == 32
#define WIDE_TIME_CALL(plain, wide) wide
#else
#define WIDE_TIME_CALL(plain, wide) plain
#endif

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
    void* symbol = dlsym(RTLD_NEXT, WIDE_TIME_CALL("clock_gettime", "__clock_gettime64"));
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

#if __TIMESIZE == 32
/* The 32-bit calls go through the 64-bit ones above. A time they cannot hold (after
 * 2038-01-19T03:14:07Z) is EOVERFLOW, as the C library answers. */
struct NarrowTimespec {
  int32_t tv_sec;
  int32_t tv_nsec;
};
struct NarrowTimeval {
  int32_t tv_sec;
  int32_t tv_usec;
};

static int Narrow(time_t seconds, int32_t* narrow) {
  if (seconds < INT32_MIN || seconds > INT32_MAX) {
    errno = EOVERFLOW;
    return -1;
  }
  *narrow = (int32_t)seconds;
  return 0;
}

int NarrowClockGettime(clockid_t clock, struct NarrowTimespec* time) __asm__("clock_gettime");
int NarrowClockGettime(clockid_t clock, struct NarrowTimespec* time) {
  struct timespec wide;
  if (clock_gettime(clock, &wide) != 0 || Narrow(wide.tv_sec, &time->tv_sec) != 0) return -1;
  time->tv_nsec = (int32_t)wide.tv_nsec;
  return 0;
}

int NarrowClockSettime(clockid_t clock, const struct NarrowTimespec* time) __asm__("clock_settime");
int NarrowClockSettime(clockid_t clock, const struct NarrowTimespec* time) {
  const struct timespec wide = {time->tv_sec, time->tv_nsec};
  return clock_settime(clock, &wide);
}

int NarrowGettimeofday(struct NarrowTimeval* time, void* zone) __asm__("gettimeofday");
int NarrowGettimeofday(struct NarrowTimeval* time, void* zone) {
  struct timeval wide;
  if (gettimeofday(&wide, zone) != 0 || Narrow(wide.tv_sec, &time->tv_sec) != 0) return -1;
  time->tv_usec = (int32_t)wide.tv_usec;
  return 0;
}

int NarrowSettimeofday(const struct NarrowTimeval* time,
                       const struct timezone* zone) __asm__("settimeofday");
int NarrowSettimeofday(const struct NarrowTimeval* time, const struct timezone* zone) {
  if (time == NULL) return settimeofday(NULL, zone);
  const struct timeval wide = {time->tv_sec, time->tv_usec};
  return settimeofday(&wide, zone);
}

int32_t NarrowTime(int32_t* result) __asm__("time");
int32_t NarrowTime(int32_t* result) {
  int32_t now;
  if (Narrow(time(NULL), &now) != 0) now = -1;
  if (result != NULL) *result = now;
  return now;
}
#endif

/* ---- Shared helpers ------------------------------------------------------------------------ */

static void* Real(const char* name) {
  return dlsym(RTLD_NEXT, name);
}

static int RealClose(int fd) {
  typedef int (*CloseFunction)(int);
  CloseFunction real_close;
  void* symbol = Real("close");
  memcpy(&real_close, &symbol, sizeof real_close);
  return real_close(fd);
}

typedef int (*OpenatFunction)(int, const char*, int, ...);

/* The 64-bit-offset call, which both families of open end in. */
static int RealOpenat(int directory, const char* path, int flags, mode_t mode) {
  OpenatFunction real_openat;
  void* symbol = Real("openat64");
  memcpy(&real_openat, &symbol, sizeof real_openat);
  return real_openat(directory, path, flags, mode);
}

static void AppendLine(const char* variable, const char* line, size_t length) {
  const char* path = getenv(variable);
  if (path == NULL || *path == '\0') return;
  const int file = RealOpenat(AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return;
  if (write(file, line, length) < 0) { /* nothing more to be done from in here */
  }
  RealClose(file);
}

/* The errno an errno name stands for; 0 for none or one not known here. */
static int ErrnoNamed(const char* variable) {
  static const struct {
    const char* name;
    int value;
  } kErrnos[] = {{"ENOENT", ENOENT}, {"ENODEV", ENODEV}, {"ENXIO", ENXIO},
                 {"EBUSY", EBUSY},   {"EACCES", EACCES}, {"EINVAL", EINVAL},
                 {"EPERM", EPERM},   {"EIO", EIO},       {"EISDIR", EISDIR}};
  const char* name = getenv(variable);
  if (name == NULL) return 0;
  for (size_t i = 0; i < sizeof kErrnos / sizeof kErrnos[0]; ++i) {
    if (strcmp(kErrnos[i].name, name) == 0) return kErrnos[i].value;
  }
  return 0;
}

/* ---- The capability question --------------------------------------------------------------- */

typedef int (*CapgetFunction)(cap_user_header_t, cap_user_data_t);

int capget(cap_user_header_t header, cap_user_data_t data) {
  CapgetFunction real_capget;
  void* symbol = Real("capget");
  memcpy(&real_capget, &symbol, sizeof real_capget);
  const int result = real_capget(header, data);
  if (result != 0 || data == NULL) return result;
  const char* missing = getenv("HALVOREN_FAKE_CLOCK_NO_CAP_SYS_TIME");
  const __u32 bit = CAP_TO_MASK(CAP_SYS_TIME);
  if (missing != NULL && strcmp(missing, "1") == 0) {
    /* Permitted but not in effect, as after a drop from the effective set: only the effective
     * set says whether a set would be refused. */
    data[CAP_TO_INDEX(CAP_SYS_TIME)].effective &= ~bit;
    data[CAP_TO_INDEX(CAP_SYS_TIME)].permitted |= bit;
  } else {
    data[CAP_TO_INDEX(CAP_SYS_TIME)].effective |= bit;
    data[CAP_TO_INDEX(CAP_SYS_TIME)].permitted |= bit;
  }
  return result;
}

/* ---- The folders the program keeps or looks for the time in ------------------------------- */

/* The path that an open (or an inotify watch) of one of these folders goes to instead, in
 * buffer: the saved clocks' folders, timesyncd's marker's and Halvoren's record's. NULL for any
 * other path, and an empty text when there is no stand-in root, so that no test reaches this
 * machine's own. */
static const char* StandInFolder(const char* path, char* buffer, size_t size) {
  static const char* const kFolders[] = {"/etc", "/var/lib/systemd/timesync", "/run/systemd",
                                         "/run/systemd/timesync", "/var/lib/halvoren"};
  for (size_t i = 0; i < sizeof kFolders / sizeof kFolders[0]; ++i) {
    if (strcmp(path, kFolders[i]) != 0) continue;
    const char* root = getenv("HALVOREN_FAKE_ROOT");
    if (root == NULL || *root == '\0') return "";
    snprintf(buffer, size, "%s%s", root, path);
    return buffer;
  }
  return NULL;
}

static pthread_mutex_t rtc_lock_for_reads = PTHREAD_MUTEX_INITIALIZER;

typedef int (*InotifyAddWatchFunction)(int, const char*, uint32_t);

/* A watch of one of these folders watches its stand-in; of no other folder at all. */
int inotify_add_watch(int fd, const char* path, uint32_t mask) {
  char folder[4096];
  const char* stand_in = path != NULL ? StandInFolder(path, folder, sizeof folder) : NULL;
  if (stand_in == NULL || *stand_in == '\0') {
    errno = ENOENT;
    return -1;
  }
  InotifyAddWatchFunction real_add;
  void* symbol = Real("inotify_add_watch");
  memcpy(&real_add, &symbol, sizeof real_add);
  return real_add(fd, stand_in, mask);
}

/* ---- The kernel's view of the clock's synchronization ------------------------------------- */

enum { kUnsynchronizedMaxError = 16000000 };

static long FakeMaxError(void) {
  const char* path = getenv("HALVOREN_FAKE_KERNEL_MAXERROR_FILE");
  if (path == NULL || *path == '\0') return kUnsynchronizedMaxError;
  FILE* file = fopen(path, "re");
  if (file == NULL) return kUnsynchronizedMaxError;
  long value = kUnsynchronizedMaxError;
  if (fscanf(file, "%ld", &value) != 1) value = kUnsynchronizedMaxError;
  fclose(file);
  return value;
}

/* Only reads: the real clock's frequency and offset are never reached. */
static int FakeAdjtimex(struct timex* reading) {
  if (reading->modes != 0) {
    errno = EPERM;
    return -1;
  }
  memset(reading, 0, sizeof *reading);
  reading->maxerror = FakeMaxError();
  reading->esterror = reading->maxerror;
  reading->status = reading->maxerror >= kUnsynchronizedMaxError ? STA_UNSYNC : 0;
  return reading->maxerror >= kUnsynchronizedMaxError ? TIME_ERROR : TIME_OK;
}

int adjtimex(struct timex* reading) {
  return FakeAdjtimex(reading);
}

int __adjtimex(struct timex* reading) {
  return FakeAdjtimex(reading);
}

/* With a 64-bit time_t on a 32-bit system, ntp_adjtime is adjtimex's own 64-bit symbol. */
#if !(__TIMESIZE == 32 && defined __USE_TIME_BITS64)
int ntp_adjtime(struct timex* reading) {
  return FakeAdjtimex(reading);
}
#endif

/* ---- The hardware clock's time and health --------------------------------------------------- */

static int FakeRtcRead(struct rtc_time* time) {
  const char* given = getenv("HALVOREN_FAKE_RTC_TIME");
  struct tm fields;
  memset(&fields, 0, sizeof fields);
  if (given == NULL || strptime(given, "%Y-%m-%d %H:%M:%S", &fields) == NULL) {
    errno = EINVAL;
    return -1;
  }
  static struct timespec start;
  static int started_reading;
  pthread_mutex_lock(&rtc_lock_for_reads);
  if (!started_reading) {
    started_reading = 1;
    start = Monotonic();
  }
  pthread_mutex_unlock(&rtc_lock_for_reads);
  const time_t at = timegm(&fields) + (Monotonic().tv_sec - start.tv_sec);
  struct tm now;
  gmtime_r(&at, &now);
  memset(time, 0, sizeof *time);
  time->tm_year = now.tm_year;
  time->tm_mon = now.tm_mon;
  time->tm_mday = now.tm_mday;
  time->tm_hour = now.tm_hour;
  time->tm_min = now.tm_min;
  time->tm_sec = now.tm_sec;
  return 0;
}

static int FakeRtcHealth(unsigned int* flags) {
  const char* given = getenv("HALVOREN_FAKE_RTC_HEALTH");
  if (given == NULL || *given == '\0') {
    errno = ENOTTY;
    return -1;
  }
  *flags = (unsigned int)strtoul(given, NULL, 10);
  return 0;
}

/* ---- The hardware clock and /etc/adjtime ---------------------------------------------------- */

static pthread_mutex_t rtc_lock = PTHREAD_MUTEX_INITIALIZER;
static int fake_rtc_fd = -1;
static char fake_rtc_path[64];

static int StartsWith(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

/* Opens the fakes in place of the hardware clock and /etc/adjtime; everything else as asked. */
static int Open(int directory, const char* path, int flags, mode_t mode) {
  if (path != NULL && StartsWith(path, "/dev/rtc")) {
    const int refusal = ErrnoNamed("HALVOREN_FAKE_RTC_ERROR");
    if (refusal == ENOENT || refusal == ENODEV || refusal == ENXIO || refusal == EBUSY ||
        refusal == EACCES) {
      errno = refusal;
      return -1;
    }
    const int fd = RealOpenat(AT_FDCWD, "/dev/null", O_RDONLY | (flags & O_CLOEXEC), 0);
    if (fd >= 0) {
      pthread_mutex_lock(&rtc_lock);
      fake_rtc_fd = fd;
      snprintf(fake_rtc_path, sizeof fake_rtc_path, "%s", path);
      pthread_mutex_unlock(&rtc_lock);
    }
    return fd;
  }
  if (path != NULL && strcmp(path, "/etc/adjtime") == 0) {
    const int refusal = ErrnoNamed("HALVOREN_FAKE_ADJTIME_ERROR");
    const char* stand_in = getenv("HALVOREN_FAKE_ADJTIME");
    if (refusal != 0 || stand_in == NULL || *stand_in == '\0') {
      errno = refusal != 0 ? refusal : ENOENT;
      return -1;
    }
    return RealOpenat(AT_FDCWD, stand_in, flags, mode);
  }
  char folder[4096];
  const char* saved = path != NULL ? StandInFolder(path, folder, sizeof folder) : NULL;
  if (saved != NULL && *saved == '\0') {
    errno = ENOENT;
    return -1;
  }
  if (saved != NULL) return RealOpenat(AT_FDCWD, saved, flags, mode);
  return RealOpenat(directory, path, flags, mode);
}

static mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

/* Each open call is replaced under the C library's own name: where off_t is 32 bits wide by
 * default, the headers give open and open64 (and openat and openat64) the same one. */
#define REPLACE_OPEN(symbol)                                                \
  int Replaced_##symbol(const char* path, int flags, ...) __asm__(#symbol); \
  int Replaced_##symbol(const char* path, int flags, ...) {                 \
    va_list arguments;                                                      \
    va_start(arguments, flags);                                             \
    const mode_t mode = ModeOf(flags, arguments);                           \
    va_end(arguments);                                                      \
    return Open(AT_FDCWD, path, flags, mode);                               \
  }
#define REPLACE_OPENAT(symbol)                                                             \
  int Replaced_##symbol(int directory, const char* path, int flags, ...) __asm__(#symbol); \
  int Replaced_##symbol(int directory, const char* path, int flags, ...) {                 \
    va_list arguments;                                                                     \
    va_start(arguments, flags);                                                            \
    const mode_t mode = ModeOf(flags, arguments);                                          \
    va_end(arguments);                                                                     \
    return Open(directory, path, flags, mode);                                             \
  }
#define REPLACE_CHECKED_OPEN(symbol)                                   \
  int Replaced_##symbol(const char* path, int flags) __asm__(#symbol); \
  int Replaced_##symbol(const char* path, int flags) {                 \
    return Open(AT_FDCWD, path, flags, 0);                             \
  }
#define REPLACE_CHECKED_OPENAT(symbol)                                                \
  int Replaced_##symbol(int directory, const char* path, int flags) __asm__(#symbol); \
  int Replaced_##symbol(int directory, const char* path, int flags) {                 \
    return Open(directory, path, flags, 0);                                           \
  }

REPLACE_OPEN(open)
REPLACE_OPEN(open64)
REPLACE_OPENAT(openat)
REPLACE_OPENAT(openat64)
REPLACE_CHECKED_OPEN(__open_2)
REPLACE_CHECKED_OPEN(__open64_2)
REPLACE_CHECKED_OPENAT(__openat_2)
REPLACE_CHECKED_OPENAT(__openat64_2)

int close(int fd) {
  pthread_mutex_lock(&rtc_lock);
  if (fd == fake_rtc_fd) fake_rtc_fd = -1;
  pthread_mutex_unlock(&rtc_lock);
  return RealClose(fd);
}

/* The requests of the hardware clock's driver: type 'p', numbers 0 to 0x1f. */
static int IsRtcRequest(unsigned long request) {
  return _IOC_TYPE(request) == 'p' && _IOC_NR(request) <= 0x1f;
}

static int FakeRtcSet(const struct rtc_time* time) {
  const int refusal = ErrnoNamed("HALVOREN_FAKE_RTC_ERROR");
  if (refusal == EINVAL || refusal == EPERM || refusal == EIO) {
    errno = refusal;
    return -1;
  }
  char line[128];
  const int length = snprintf(line, sizeof line, "%s %04d-%02d-%02d %02d:%02d:%02d\n",
                              fake_rtc_path, time->tm_year + 1900, time->tm_mon + 1, time->tm_mday,
                              time->tm_hour, time->tm_min, time->tm_sec);
  AppendLine("HALVOREN_FAKE_RTC_LOG", line, (size_t)length);
  return 0;
}

/* The fake's answer to a request, or the real call of the given name's. */
static int Ioctl(int fd, unsigned long request, void* argument, const char* real_name) {
  if (IsRtcRequest(request)) {
    pthread_mutex_lock(&rtc_lock);
    const int fake = fd >= 0 && fd == fake_rtc_fd;
    pthread_mutex_unlock(&rtc_lock);
    if (!fake) {
      errno = EPERM; /* a hardware clock the fake did not open is never reached */
      return -1;
    }
    if (request == RTC_SET_TIME) return FakeRtcSet((const struct rtc_time*)argument);
    if (request == RTC_RD_TIME) return FakeRtcRead((struct rtc_time*)argument);
    if (request == RTC_VL_READ) return FakeRtcHealth((unsigned int*)argument);
    errno = ENOTTY;
    return -1;
  }
  typedef int (*IoctlFunction)(int, unsigned long, ...);
  IoctlFunction real_ioctl;
  void* symbol = Real(real_name);
  memcpy(&real_ioctl, &symbol, sizeof real_ioctl);
  return real_ioctl(fd, request, argument);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return Ioctl(fd, request, argument, WIDE_TIME_CALL("ioctl", "__ioctl_time64"));
}

#if __TIMESIZE == 32
int NarrowIoctl(int fd, unsigned long request, ...) __asm__("ioctl");
int NarrowIoctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return Ioctl(fd, request, argument, "ioctl");
}
#endif

/* ---- The system log ------------------------------------------------------------------------ */

static char log_identifier[64] = "";
static int log_facility = LOG_USER;

static const char* FacilityName(int facility) {
  switch (facility) {
    case LOG_AUTH:
      return "auth";
    case LOG_AUTHPRIV:
      return "authpriv";
    case LOG_DAEMON:
      return "daemon";
    case LOG_USER:
      return "user";
    case LOG_LOCAL0:
      return "local0";
    default:
      return "other";
  }
}

static const char* LevelName(int level) {
  static const char* const kLevels[] = {"emerg",   "alert",  "crit", "err",
                                        "warning", "notice", "info", "debug"};
  return kLevels[level & LOG_PRIMASK];
}

void openlog(const char* identifier, int option, int facility) {
  (void)option;
  snprintf(log_identifier, sizeof log_identifier, "%s", identifier != NULL ? identifier : "");
  log_facility = facility;
}

void closelog(void) {}

static void FakeLog(int priority, const char* format, va_list arguments) {
  char message[1024];
  vsnprintf(message, sizeof message, format, arguments);
  const int facility = (priority & LOG_FACMASK) != 0 ? (priority & LOG_FACMASK) : log_facility;
  char line[1200];
  const int length = snprintf(line, sizeof line, "%s.%s %s[%d]: %s\n", FacilityName(facility),
                              LevelName(priority), log_identifier, (int)getpid(), message);
  AppendLine("HALVOREN_FAKE_SYSLOG", line,
             length < (int)sizeof line ? (size_t)length : sizeof line - 1);
}

void syslog(int priority, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FakeLog(priority, format, arguments);
  va_end(arguments);
}

void vsyslog(int priority, const char* format, va_list arguments) {
  FakeLog(priority, format, arguments);
}

void __syslog_chk(int priority, int flag, const char* format, ...) {
  (void)flag;
  va_list arguments;
  va_start(arguments, format);
  FakeLog(priority, format, arguments);
  va_end(arguments);
}

void __vsyslog_chk(int priority, int flag, const char* format, va_list arguments) {
  (void)flag;
  FakeLog(priority, format, arguments);
}

/* ---- The log's socket ---------------------------------------------------------------------- */

/* HALVOREN_FAKE_DEV_LOG: a datagram socket's path that a connect() to /dev/log reaches in its
 * place; without it such a connect fails with ENOENT, so that no test writes to this machine's
 * log. Every other connect goes to the real function. */

#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>

/* Declared as the C library declares it: with _GNU_SOURCE a union of the address types. */
int connect(int fd, __CONST_SOCKADDR_ARG target, socklen_t length) {
  typedef int (*ConnectFunction)(int, __CONST_SOCKADDR_ARG, socklen_t);
  ConnectFunction real_connect;
  void* symbol = Real("connect");
  memcpy(&real_connect, &symbol, sizeof real_connect);
  const struct sockaddr* address = target.__sockaddr__;
  const struct sockaddr_un* local = (const struct sockaddr_un*)address;
  const int to_the_log = address != NULL &&
                         length > (socklen_t)offsetof(struct sockaddr_un, sun_path) &&
                         address->sa_family == AF_UNIX &&
                         strncmp(local->sun_path, "/dev/log", sizeof local->sun_path) == 0;
  if (!to_the_log) return real_connect(fd, target, length);
  const char* stand_in = getenv("HALVOREN_FAKE_DEV_LOG");
  if (stand_in == NULL || *stand_in == '\0' || strlen(stand_in) >= sizeof local->sun_path) {
    errno = ENOENT;
    return -1;
  }
  struct sockaddr_un redirected;
  memset(&redirected, 0, sizeof redirected);
  redirected.sun_family = AF_UNIX;
  memcpy(redirected.sun_path, stand_in, strlen(stand_in) + 1);
  __CONST_SOCKADDR_ARG stand_in_address;
  stand_in_address.__sockaddr_un__ = &redirected;
  return real_connect(fd, stand_in_address, sizeof redirected);
}
