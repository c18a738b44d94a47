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

static void AppendLine(const char* variable, const char* line, size_t length) {
  const char* path = getenv(variable);
  if (path == NULL || *path == '\0') return;
  typedef int (*OpenFunction)(const char*, int, ...);
  OpenFunction real_open;
  void* symbol = Real("open");
  memcpy(&real_open, &symbol, sizeof real_open);
  const int file = real_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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

/* ---- The folders of the saved clocks -------------------------------------------------------- */

/* The path that an open of one of these folders goes to instead, in buffer; NULL for any other
 * path, and an empty text when there is no stand-in root. */
static const char* SavedClockFolder(const char* path, char* buffer, size_t size) {
  static const char* const kFolders[] = {"/etc", "/var/lib/systemd/timesync"};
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

/* ---- The runtime and state folders: timesyncd's marker, Halvoren's record ------------------ */

/* As SavedClockFolder, for the folders of timesyncd's marker and of Halvoren's record. */
static const char* StateFolder(const char* path, char* buffer, size_t size) {
  static const char* const kFolders[] = {"/run/systemd", "/run/systemd/timesync",
                                         "/var/lib/halvoren"};
  for (size_t i = 0; i < sizeof kFolders / sizeof kFolders[0]; ++i) {
    if (strcmp(path, kFolders[i]) != 0) continue;
    const char* root = getenv("HALVOREN_FAKE_ROOT");
    if (root == NULL || *root == '\0') return "";
    snprintf(buffer, size, "%s%s", root, path);
    return buffer;
  }
  return NULL;
}

typedef int (*InotifyAddWatchFunction)(int, const char*, uint32_t);

/* A watch of one of these folders watches its stand-in; of no other folder at all. */
int inotify_add_watch(int fd, const char* path, uint32_t mask) {
  char folder[4096];
  const char* stand_in = path != NULL ? StateFolder(path, folder, sizeof folder) : NULL;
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

int ntp_adjtime(struct timex* reading) {
  return FakeAdjtimex(reading);
}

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

typedef int (*OpenatFunction)(int, const char*, int, ...);

static int RealOpenat(int directory, const char* path, int flags, mode_t mode) {
  OpenatFunction real_openat;
  void* symbol = Real("openat");
  memcpy(&real_openat, &symbol, sizeof real_openat);
  return real_openat(directory, path, flags, mode);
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
  const char* saved = path != NULL ? SavedClockFolder(path, folder, sizeof folder) : NULL;
  if (saved == NULL && path != NULL) saved = StateFolder(path, folder, sizeof folder);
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

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open(directory, path, flags, mode);
}

int __open_2(const char* path, int flags) {
  return Open(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {
  return Open(AT_FDCWD, path, flags, 0);
}

int __openat_2(int directory, const char* path, int flags) {
  return Open(directory, path, flags, 0);
}

int __openat64_2(int directory, const char* path, int flags) {
  return Open(directory, path, flags, 0);
}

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

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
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
  void* symbol = Real("ioctl");
  memcpy(&real_ioctl, &symbol, sizeof real_ioctl);
  return real_ioctl(fd, request, argument);
}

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
