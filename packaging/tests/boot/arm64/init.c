/* The arm64 guest's initramfs: loads the modules that reach the root file system, mounts
 * /dev/vda and hands over to the root's own init (or to the one named by init=). The guest
 * boots without an initramfs of its own, which its kernel package would take most of an
 * emulated tree build to make. Built static, so that the initramfs holds nothing else. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static void say(const char* what, const char* detail) {
  dprintf(2, "boot-test initramfs: %s %s: %s\n", what, detail, strerror(errno));
}

/* Each line of /modules is one module's file, in the order they must go in. */
static void load_modules(void) {
  FILE* list = fopen("/modules", "r");
  char path[256];
  if (!list) {
    say("cannot read", "/modules");
    return;
  }
  while (fgets(path, sizeof path, list)) {
    path[strcspn(path, "\n")] = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || (syscall(SYS_finit_module, fd, "", 0) != 0 && errno != EEXIST))
      say("cannot load", path);
    if (fd >= 0) close(fd);
  }
  fclose(list);
}

/* The init= of the kernel's command line, or the root's /sbin/init. */
static void init_path(char* path, size_t size) {
  char line[4096] = "";
  int fd = open("/proc/cmdline", O_RDONLY);
  ssize_t length = fd < 0 ? 0 : read(fd, line, sizeof line - 1);
  if (fd >= 0) close(fd);
  line[length > 0 ? length : 0] = 0;
  snprintf(path, size, "/sbin/init");
  for (char* word = strtok(line, " \n"); word; word = strtok(NULL, " \n"))
    if (strncmp(word, "init=", 5) == 0) snprintf(path, size, "%s", word + 5);
}

int main(void) {
  mount("devtmpfs", "/dev", "devtmpfs", 0, NULL);
  mount("proc", "/proc", "proc", 0, NULL);
  load_modules();
  /* The disk's node comes when its driver has probed it, which may be after the load. */
  struct stat disk;
  for (int tries = 0; stat("/dev/vda", &disk) != 0 && tries < 300; ++tries)
    nanosleep(&(struct timespec){.tv_nsec = 100000000}, NULL);
  if (mount("/dev/vda", "/root", "ext4", 0, NULL) != 0) {
    say("cannot mount", "/dev/vda");
    return 1;
  }
  char init[256];
  init_path(init, sizeof init);
  umount("/proc");
  mount("/dev", "/root/dev", NULL, MS_MOVE, NULL);
  if (chdir("/root") != 0 || mount(".", "/", NULL, MS_MOVE, NULL) != 0 || chroot(".") != 0 ||
      chdir("/") != 0) {
    say("cannot switch to", "/dev/vda");
    return 1;
  }
  execl(init, init, (char*)NULL);
  say("cannot run", init);
  return 1;
}
