/* Linked into every Linux file built for the oldest C library the packages support (the
 * release-compat preset, cmake/c_library_floor.cmake). Those files carry the compiler's own C++
 * runtime and libgcc, which were built for the machine's newer C library and call a few of its
 * newer functions. Each is defined here, hidden, over what the old C library has, so that no
 * file needs a symbol version the old library lacks. Nothing else calls them. */
#define _GNU_SOURCE 1

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define KS_FLOOR_HIDDEN __attribute__((visibility("hidden")))

/* The C++ runtime takes its atomic-free paths while this says "one thread"; the old library
 * cannot tell, so it always says "more than one", which is always correct. */
KS_FLOOR_HIDDEN char __libc_single_threaded = 0;

/* Random bytes from the kernel, or from /dev/urandom on a kernel without getrandom: 0 on
 * success. */
static int ks_floor_random_bytes(void* buffer, size_t length) {
  unsigned char* next = (unsigned char*)buffer;
  while (length > 0) {
    long got = syscall(SYS_getrandom, next, length, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == ENOSYS) break;
    if (got <= 0) return -1;
    next += got;
    length -= (size_t)got;
  }
  if (length == 0) return 0;
  int file = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  while (length > 0) {
    ssize_t got = read(file, next, length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    next += got;
    length -= (size_t)got;
  }
  close(file);
  return length == 0 ? 0 : -1;
}

/* std::random_device's sources. */
KS_FLOOR_HIDDEN int getentropy(void* buffer, size_t length) {
  if (length > 256) {
    errno = EIO;
    return -1;
  }
  if (ks_floor_random_bytes(buffer, length) != 0) {
    errno = EIO;
    return -1;
  }
  return 0;
}

KS_FLOOR_HIDDEN uint32_t arc4random(void) {
  uint32_t value;
  /* As the C library's own: it cannot fail, so a machine without randomness stops. */
  if (ks_floor_random_bytes(&value, sizeof value) != 0) abort();
  return value;
}

/* std::condition_variable's timed waits on the steady clock. The wait is on the wall clock for
 * the same remaining time; the callers compare against their own clock when it returns, so a
 * wall clock that moves only makes them wait again. */
KS_FLOOR_HIDDEN int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                           clockid_t clock, const struct timespec* deadline) {
  if (clock == CLOCK_REALTIME) return pthread_cond_timedwait(condition, mutex, deadline);
  if (clock != CLOCK_MONOTONIC) return EINVAL;
  struct timespec now_clock;
  struct timespec now_wall;
  clock_gettime(CLOCK_MONOTONIC, &now_clock);
  clock_gettime(CLOCK_REALTIME, &now_wall);
  long long seconds = (long long)deadline->tv_sec - now_clock.tv_sec + now_wall.tv_sec;
  long long nanoseconds = (long long)deadline->tv_nsec - now_clock.tv_nsec + now_wall.tv_nsec;
  while (nanoseconds < 0) {
    nanoseconds += 1000000000LL;
    --seconds;
  }
  while (nanoseconds >= 1000000000LL) {
    nanoseconds -= 1000000000LL;
    ++seconds;
  }
  struct timespec wall_deadline;
  wall_deadline.tv_sec = (time_t)seconds;
  wall_deadline.tv_nsec = (long)nanoseconds;
  return pthread_cond_timedwait(condition, mutex, &wall_deadline);
}

/* The unwinder's lookup of the loaded file that holds an address, for throwing an exception.
 * The layout is the C library's public one on x86-64. */
struct ks_floor_found_object {
  unsigned long long flags;
  void* map_start;
  void* map_end;
  void* link_map;
  void* eh_frame;
  unsigned long long reserved[7];
};

struct ks_floor_search {
  uintptr_t address;
  struct ks_floor_found_object* result;
};

static int ks_floor_match_object(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  struct ks_floor_search* search = (struct ks_floor_search*)data;
  uintptr_t low = UINTPTR_MAX;
  uintptr_t high = 0;
  int holds = 0;
  const void* eh_frame = NULL;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    uintptr_t start = info->dlpi_addr + segment->p_vaddr;
    if (segment->p_type == PT_LOAD) {
      uintptr_t end = start + segment->p_memsz;
      if (start < low) low = start;
      if (end > high) high = end;
      if (search->address >= start && search->address < end) holds = 1;
    } else if (segment->p_type == PT_GNU_EH_FRAME) {
      eh_frame = (const void*)start;
    }
  }
  if (!holds) return 0;
  search->result->flags = 0;
  search->result->map_start = (void*)low;
  search->result->map_end = (void*)high;
  search->result->link_map = NULL;
  search->result->eh_frame = (void*)eh_frame;
  return 1;
}

KS_FLOOR_HIDDEN int _dl_find_object(void* address, struct ks_floor_found_object* result) {
  struct ks_floor_search search = {(uintptr_t)address, result};
  return dl_iterate_phdr(ks_floor_match_object, &search) ? 0 : -1;
}

/* The destructors of a thread's thread_local objects, run when the thread ends (the calling
 * thread's at exit). A file that registers one stays loaded from then on, as the newer C
 * library keeps it while such destructors are pending: unloaded, the destructors' code would be
 * gone when a thread ends. (Released from here, the last reference would unmap the code that
 * releases it.) */
struct ks_floor_thread_exit {
  void (*destroy)(void*);
  void* object;
  struct ks_floor_thread_exit* next;
};

static pthread_key_t ks_floor_exit_key;
static pthread_once_t ks_floor_exit_once = PTHREAD_ONCE_INIT;
static int ks_floor_exit_ready = 0;

static void ks_floor_run_exits(void* list) {
  struct ks_floor_thread_exit* entry = (struct ks_floor_thread_exit*)list;
  while (entry != NULL) {
    struct ks_floor_thread_exit* next = entry->next;
    entry->destroy(entry->object);
    free(entry);
    entry = next;
  }
}

static void ks_floor_run_exits_of_this_thread(void) {
  void* list = pthread_getspecific(ks_floor_exit_key);
  pthread_setspecific(ks_floor_exit_key, NULL);
  ks_floor_run_exits(list);
}

static void ks_floor_make_exit_key(void) {
  /* A program is never unloaded; its name may be empty. */
  Dl_info file;
  if (dladdr((void*)ks_floor_make_exit_key, &file) != 0 && file.dli_fname != NULL &&
      file.dli_fname[0] != '\0') {
    dlopen(file.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  if (pthread_key_create(&ks_floor_exit_key, ks_floor_run_exits) != 0) return;
  atexit(ks_floor_run_exits_of_this_thread);
  ks_floor_exit_ready = 1;
}

KS_FLOOR_HIDDEN int __cxa_thread_atexit_impl(void (*destroy)(void*), void* object,
                                             void* file_handle) {
  (void)file_handle; /* always this file's: each file carries its own runtime and this code */
  pthread_once(&ks_floor_exit_once, ks_floor_make_exit_key);
  if (!ks_floor_exit_ready) return -1;
  struct ks_floor_thread_exit* entry =
      (struct ks_floor_thread_exit*)malloc(sizeof(struct ks_floor_thread_exit));
  if (entry == NULL) return -1;
  entry->destroy = destroy;
  entry->object = object;
  entry->next = (struct ks_floor_thread_exit*)pthread_getspecific(ks_floor_exit_key);
  pthread_setspecific(ks_floor_exit_key, entry);
  return 0;
}
