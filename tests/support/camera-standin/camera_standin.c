// The camera stand-in: a library preloaded into the program under test (LD_PRELOAD) that plays the kernel's
// part for one V4L2 capture node, /dev/video0, on machines that have no camera. Tests only: nothing of the
// product links it.
//
// It answers what the capture code asks of a camera: the listing of /dev (the real video nodes are hidden,
// ours is added), open and close of the node, the ioctls (QUERYCAP, ENUM_FMT, ENUM_FRAMESIZES, S_FMT,
// G_FMT, S_PARM, REQBUFS, QUERYBUF, QBUF, DQBUF, STREAMON, STREAMOFF), mmap of its buffers and poll. Frames
// are Motion-JPEG at 1280x720, 30 a second, read from a folder of fixture frames (bright-*.jpg, dark-*.jpg).
// Every other call goes on to the next library (the sanitizer runtime, then libc).
//
// The test steers it with a control file, named by $VESTAGON_CAMERA_STANDIN_CONTROL and read again at each
// listing, open and stream start, one "key value" a line:
//   frames /path/to/folder     the fixture frames
//   state working              or: absent (no node), denied (open fails with EACCES), lost-after N (the
//                              device goes away after N frames of a stream, and stays away until the
//                              control file changes), garbage (frames that are no picture)
//   dark-for 0.7               each stream serves dark frames for its first 0.7 s, then bright ones
//   log /path/to/log           one line per stream start, stop and loss
//
// Written in C: it defines libc's own symbols, which C++ headers declare with exception specifications.
// Any thread: one mutex guards the state, and no call waits while holding it.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

enum {
    width = 1280,
    height = 720,
    framesPerSecond = 30,
    maxBuffers = 8,
    maxFds = 16,
    maxDirs = 16,
    maxFrames = 16,
    controlSize = 4096
};
static const char nodePath[] = "/dev/video0";
static const char nodeName[] = "video0";
static const size_t bufferLength = (size_t)width * height * 2;  // room for any frame, as YUYV's size

// --- The next library's functions ------------------------------------------------------------------------

#define NEXT(name)                                                \
    static __typeof__(&name) next_##name(void) {                  \
        static __typeof__(&name) fn;                              \
        if (!fn) fn = (__typeof__(&name))dlsym(RTLD_NEXT, #name); \
        return fn;                                                \
    }
NEXT(open)
NEXT(open64)
NEXT(openat)
NEXT(openat64)
NEXT(close)
NEXT(ioctl)
NEXT(mmap)
NEXT(mmap64)
NEXT(poll)
NEXT(opendir)
NEXT(fdopendir)
NEXT(readdir)
NEXT(readdir64)
NEXT(closedir)

// --- What the test asked for -----------------------------------------------------------------------------

enum State { working, absent, denied, lostAfter, garbage };

typedef struct {
    unsigned char* bytes;
    size_t size;
} Frame;

typedef struct {
    char text[controlSize];  // the file as last read: a change of it brings a lost device back
    char frames[1024];
    char log[1024];
    enum State state;
    long lostAfterFrames;
    double darkFor;
} Control;

typedef struct {
    void* start;  // mapped by the program
    int queued;
    uint32_t sequence;
    uint32_t bytesused;
    struct timeval stamp;
} Buffer;

typedef struct {
    int used;
    int fd;  // a real descriptor of /dev/null: its number is ours alone while it is open
    int bufferCount;
    Buffer buffers[maxBuffers];
    int streaming;
    double streamStart;
    long served;     // frames handed out since the stream started
    long lostAfter;  // -1: never
    double darkFor;
    int garbage;
    int lost;
    int lastDark;  // -1 before the first frame
} Handle;

typedef struct {
    DIR* dir;
    int added;  // our node was listed already
    struct dirent64 entry;
} Listing;

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static Control control;
static char goneWith[controlSize];  // the control text the device went away under; empty while present
static Handle handles[maxFds];
static Listing listings[maxDirs];
static int streamingFd = -1;  // one stream at a time, as a V4L2 device allows
static Frame bright[maxFrames], dark[maxFrames];
static int brightCount, darkCount;
static char loadedFrom[1024];

static double monotonicNow(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void say(const char* format, ...) {
    if (!control.log[0]) return;
    char line[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    if ((size_t)n > sizeof line - 2) n = (int)sizeof line - 2;
    line[n++] = '\n';
    int fd = next_open()(control.log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line, (size_t)n);
    (void)ignored;
    next_close()(fd);
}

static size_t readWhole(const char* path, unsigned char** out) {
    *out = NULL;
    int fd = next_open()(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t size = 0, room = 0;
    unsigned char* bytes = NULL;
    for (;;) {
        if (size == room) {
            room = room ? room * 2 : 65536;
            unsigned char* grown = realloc(bytes, room);
            if (!grown) break;
            bytes = grown;
        }
        ssize_t n = read(fd, bytes + size, room - size);
        if (n <= 0) break;
        size += (size_t)n;
    }
    next_close()(fd);
    *out = bytes;
    return size;
}

/// Reads the control file again (with the lock held).
static void readControl(void) {
    const char* path = getenv("VESTAGON_CAMERA_STANDIN_CONTROL");
    Control fresh = {.state = working, .lostAfterFrames = -1};
    unsigned char* bytes = NULL;
    size_t size = path ? readWhole(path, &bytes) : 0;
    if (size >= controlSize) size = controlSize - 1;
    if (bytes) memcpy(fresh.text, bytes, size);
    free(bytes);
    char lines[controlSize], *rest = NULL;
    memcpy(lines, fresh.text, sizeof lines);
    for (char* line = strtok_r(lines, "\n", &rest); line; line = strtok_r(NULL, "\n", &rest)) {
        char key[64], value[1024];
        if (sscanf(line, "%63s %1023[^\n]", key, value) != 2) continue;
        if (!strcmp(key, "frames"))
            snprintf(fresh.frames, sizeof fresh.frames, "%s", value);
        else if (!strcmp(key, "log"))
            snprintf(fresh.log, sizeof fresh.log, "%s", value);
        else if (!strcmp(key, "dark-for"))
            fresh.darkFor = atof(value);
        else if (!strcmp(key, "state")) {
            if (!strncmp(value, "absent", 6))
                fresh.state = absent;
            else if (!strncmp(value, "denied", 6))
                fresh.state = denied;
            else if (!strncmp(value, "garbage", 7))
                fresh.state = garbage;
            else if (sscanf(value, "lost-after %ld", &fresh.lostAfterFrames) == 1)
                fresh.state = lostAfter;
        }
    }
    control = fresh;
    if (goneWith[0] && strcmp(goneWith, control.text) != 0) goneWith[0] = '\0';
}

static int present(void) { return control.state != absent && !goneWith[0]; }

static void loadFrames(void) {
    if (!strcmp(loadedFrom, control.frames)) return;
    for (int i = 0; i < brightCount; ++i) free(bright[i].bytes);
    for (int i = 0; i < darkCount; ++i) free(dark[i].bytes);
    brightCount = darkCount = 0;
    snprintf(loadedFrom, sizeof loadedFrom, "%s", control.frames);
    for (int i = 1; i <= maxFrames; ++i) {
        char path[1200];
        Frame f;
        snprintf(path, sizeof path, "%s/bright-%d.jpg", control.frames, i);
        if ((f.size = readWhole(path, &f.bytes)) > 0 && brightCount < maxFrames)
            bright[brightCount++] = f;
        else
            free(f.bytes);
        snprintf(path, sizeof path, "%s/dark-%d.jpg", control.frames, i);
        if ((f.size = readWhole(path, &f.bytes)) > 0 && darkCount < maxFrames)
            dark[darkCount++] = f;
        else
            free(f.bytes);
    }
}

static Handle* handleOf(int fd) {
    for (int i = 0; i < maxFds; ++i)
        if (handles[i].used && handles[i].fd == fd) return &handles[i];
    return NULL;
}

static int isNode(const char* path) { return path && !strcmp(path, nodePath); }

// --- The node --------------------------------------------------------------------------------------------

static int openNode(int flags) {
    pthread_mutex_lock(&lock);
    readControl();
    int error = !present() ? ENOENT : control.state == denied ? EACCES : 0;
    Handle* slot = NULL;
    for (int i = 0; !error && i < maxFds && !slot; ++i)
        if (!handles[i].used) slot = &handles[i];
    if (!error && !slot) error = EMFILE;
    int fd = -1;
    if (!error) {
        fd = next_open()("/dev/null", O_RDWR | (flags & O_CLOEXEC));
        if (fd < 0) error = errno;
    }
    if (!error) {
        memset(slot, 0, sizeof *slot);
        slot->used = 1;
        slot->fd = fd;
        slot->lastDark = -1;
    }
    pthread_mutex_unlock(&lock);
    if (error) {
        errno = error;
        return -1;
    }
    return fd;
}

static void stopStream(Handle* h) {
    if (!h->streaming) return;
    h->streaming = 0;
    if (streamingFd == h->fd) streamingFd = -1;
    say("stream off after %ld frames", h->served);
}

static void freeBuffers(Handle* h) {
    // The mappings are the program's to undo (munmap goes straight on).
    h->bufferCount = 0;
    if (streamingFd == h->fd) streamingFd = -1;
}

static void fillFrame(Handle* h, Buffer* b) {
    const double at = monotonicNow() - h->streamStart;
    const int isDark = darkCount > 0 && at < h->darkFor;
    if (isDark != h->lastDark) say("frame %ld: %s", h->served, isDark ? "dark" : "bright");
    h->lastDark = isDark;
    const Frame* f = isDark ? &dark[h->served % darkCount] : brightCount ? &bright[h->served % brightCount] : NULL;
    size_t size = 0;
    if (h->garbage) {
        // Not a picture: no JPEG markers at all.
        size = 4096;
        for (size_t i = 0; i < size; ++i) ((unsigned char*)b->start)[i] = (unsigned char)(i * 37 + (size_t)h->served);
    } else if (f && f->size <= bufferLength) {
        memcpy(b->start, f->bytes, f->size);
        size = f->size;
    }
    b->bytesused = (uint32_t)size;
    b->sequence = (uint32_t)h->served;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    b->stamp.tv_sec = ts.tv_sec;
    b->stamp.tv_usec = ts.tv_nsec / 1000;
    ++h->served;
}

/// When the next frame is due, in monotonic seconds.
static double nextDue(const Handle* h) { return h->streamStart + (double)h->served / framesPerSecond; }

static int queuedBuffer(const Handle* h) {
    for (int i = 0; i < h->bufferCount; ++i)
        if (h->buffers[i].queued && h->buffers[i].start) return i;
    return -1;
}

static int gone(const Handle* h) { return h->lost || goneWith[0]; }

static int nodeIoctl(Handle* h, unsigned long request, void* arg) {
    switch (request) {
        case VIDIOC_QUERYCAP: {
            struct v4l2_capability* cap = arg;
            memset(cap, 0, sizeof *cap);
            snprintf((char*)cap->driver, sizeof cap->driver, "standin");
            snprintf((char*)cap->card, sizeof cap->card, "Integrated Camera (stand-in)");
            snprintf((char*)cap->bus_info, sizeof cap->bus_info, "usb-0000:00:14.0-5");
            cap->version = 0x060100;
            cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            struct v4l2_fmtdesc* d = arg;
            if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index != 0) return EINVAL;
            d->flags = V4L2_FMT_FLAG_COMPRESSED;
            snprintf((char*)d->description, sizeof d->description, "Motion-JPEG");
            d->pixelformat = V4L2_PIX_FMT_MJPEG;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            struct v4l2_frmsizeenum* e = arg;
            if (e->pixel_format != V4L2_PIX_FMT_MJPEG || e->index != 0) return EINVAL;
            e->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            e->discrete.width = width;
            e->discrete.height = height;
            return 0;
        }
        case VIDIOC_G_FMT:
        case VIDIOC_S_FMT: {
            struct v4l2_format* f = arg;
            if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return EINVAL;
            if (request == VIDIOC_S_FMT && streamingFd >= 0) return EBUSY;
            // Whatever was asked, the device has one format, as a driver adjusts the request to what it can.
            memset(&f->fmt.pix, 0, sizeof f->fmt.pix);
            f->fmt.pix.width = width;
            f->fmt.pix.height = height;
            f->fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
            f->fmt.pix.field = V4L2_FIELD_NONE;
            f->fmt.pix.sizeimage = (uint32_t)bufferLength;
            f->fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
            return 0;
        }
        case VIDIOC_S_PARM: {
            struct v4l2_streamparm* p = arg;
            if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return EINVAL;
            p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
            p->parm.capture.timeperframe.numerator = 1;
            p->parm.capture.timeperframe.denominator = framesPerSecond;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            struct v4l2_requestbuffers* r = arg;
            if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r->memory != V4L2_MEMORY_MMAP) return EINVAL;
            if (h->streaming || (streamingFd >= 0 && streamingFd != h->fd)) return EBUSY;
            if (r->count == 0) {
                freeBuffers(h);
                return 0;
            }
            if (r->count > maxBuffers) r->count = maxBuffers;
            h->bufferCount = (int)r->count;
            memset(h->buffers, 0, sizeof h->buffers);
            return 0;
        }
        case VIDIOC_QUERYBUF:
        case VIDIOC_QBUF:
        case VIDIOC_DQBUF: {
            struct v4l2_buffer* b = arg;
            if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP) return EINVAL;
            if (request == VIDIOC_DQBUF) {
                if (gone(h)) return ENODEV;
                if (h->streaming && h->lostAfter >= 0 && h->served >= h->lostAfter) {
                    h->lost = 1;
                    snprintf(goneWith, sizeof goneWith, "%s", control.text[0] ? control.text : "gone");
                    say("lost after %ld frames", h->served);
                    return ENODEV;
                }
                const int i = queuedBuffer(h);
                if (!h->streaming || i < 0 || monotonicNow() < nextDue(h)) return EAGAIN;
                Buffer* buffer = &h->buffers[i];
                fillFrame(h, buffer);
                buffer->queued = 0;
                memset(b, 0, sizeof *b);
                b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
                b->memory = V4L2_MEMORY_MMAP;
                b->index = (uint32_t)i;
                b->bytesused = buffer->bytesused;
                b->sequence = buffer->sequence;
                b->timestamp = buffer->stamp;
                b->field = V4L2_FIELD_NONE;
                b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
                b->length = (uint32_t)bufferLength;
                b->m.offset = (uint32_t)((size_t)i * bufferLength);
                return 0;
            }
            if (b->index >= (uint32_t)h->bufferCount) return EINVAL;
            Buffer* buffer = &h->buffers[b->index];
            if (request == VIDIOC_QBUF) {
                if (gone(h)) return ENODEV;
                if (buffer->queued) return EINVAL;
                buffer->queued = 1;
            }
            b->length = (uint32_t)bufferLength;
            b->m.offset = (uint32_t)((size_t)b->index * bufferLength);
            b->flags = (buffer->start ? V4L2_BUF_FLAG_MAPPED : 0) | (buffer->queued ? V4L2_BUF_FLAG_QUEUED : 0);
            return 0;
        }
        case VIDIOC_STREAMON: {
            if (gone(h)) return ENODEV;
            if (h->bufferCount == 0) return EINVAL;
            if (streamingFd >= 0 && streamingFd != h->fd) return EBUSY;
            if (h->streaming) return 0;
            readControl();
            loadFrames();
            h->streaming = 1;
            streamingFd = h->fd;
            h->streamStart = monotonicNow();
            h->served = 0;
            h->lastDark = -1;
            h->lostAfter = control.state == lostAfter ? control.lostAfterFrames : -1;
            h->darkFor = control.darkFor;
            h->garbage = control.state == garbage;
            say("stream on: MJPG %dx%d, %d buffers, %d bright and %d dark frames", width, height, h->bufferCount,
                brightCount, darkCount);
            return 0;
        }
        case VIDIOC_STREAMOFF:
            stopStream(h);
            for (int i = 0; i < h->bufferCount; ++i) h->buffers[i].queued = 0;
            return 0;
        default: return ENOTTY;
    }
}

// --- Interposed: open and close ----------------------------------------------------------------------------

static int modeOf(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0; }

EXPORT int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    return isNode(path) ? openNode(flags) : next_open()(path, flags, mode);
}

EXPORT int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    return isNode(path) ? openNode(flags) : next_open64()(path, flags, mode);
}

EXPORT int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    return isNode(path) ? openNode(flags) : next_openat()(dirfd, path, flags, mode);
}

EXPORT int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    return isNode(path) ? openNode(flags) : next_openat64()(dirfd, path, flags, mode);
}

EXPORT int close(int fd) {
    pthread_mutex_lock(&lock);
    Handle* h = handleOf(fd);
    if (h) {
        stopStream(h);
        freeBuffers(h);
        h->used = 0;
    }
    pthread_mutex_unlock(&lock);
    return next_close()(fd);
}

// --- Interposed: ioctl, mmap, poll ----------------------------------------------------------------------

EXPORT int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    pthread_mutex_lock(&lock);
    Handle* h = handleOf(fd);
    int error = h ? nodeIoctl(h, request, arg) : -1;
    pthread_mutex_unlock(&lock);
    if (!h) return next_ioctl()(fd, request, arg);
    if (error) {
        errno = error;
        return -1;
    }
    return 0;
}

static void* mapBuffer(Handle* h, size_t length, off_t offset) {
    const size_t index = (size_t)offset / bufferLength;
    if ((size_t)offset % bufferLength != 0 || index >= (size_t)h->bufferCount || length > bufferLength) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    void* start = next_mmap()(NULL, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (start != MAP_FAILED) h->buffers[index].start = start;
    return start;
}

EXPORT void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    pthread_mutex_lock(&lock);
    Handle* h = handleOf(fd);
    void* mapped = h ? mapBuffer(h, length, offset) : NULL;
    pthread_mutex_unlock(&lock);
    return h ? mapped : next_mmap()(address, length, protection, flags, fd, offset);
}

EXPORT void* mmap64(void* address, size_t length, int protection, int flags, int fd, off64_t offset) {
    pthread_mutex_lock(&lock);
    Handle* h = handleOf(fd);
    void* mapped = h ? mapBuffer(h, length, (off_t)offset) : NULL;
    pthread_mutex_unlock(&lock);
    return h ? mapped : next_mmap64()(address, length, protection, flags, fd, offset);
}

/// POLLIN when a frame can be taken, POLLERR when the device went away; 0 with the wait until one is due.
static short nodeEvents(int fd, double* due) {
    Handle* h = handleOf(fd);
    if (!h) return 0;
    if (gone(h) || (h->streaming && h->lostAfter >= 0 && h->served >= h->lostAfter)) return POLLERR | POLLHUP;
    if (!h->streaming || queuedBuffer(h) < 0) return 0;
    const double at = nextDue(h);
    if (monotonicNow() >= at) return POLLIN | POLLRDNORM;
    if (at < *due) *due = at;
    return 0;
}

EXPORT int poll(struct pollfd* fds, nfds_t count, int timeout) {
    int ours = 0;
    pthread_mutex_lock(&lock);
    for (nfds_t i = 0; i < count; ++i) ours += handleOf(fds[i].fd) != NULL;
    pthread_mutex_unlock(&lock);
    if (!ours) return next_poll()(fds, count, timeout);

    const double deadline = timeout < 0 ? 1e300 : monotonicNow() + timeout / 1000.0;
    for (;;) {
        // The others are asked without waiting; ours answer from the frame clock.
        int ready = 0;
        double due = deadline;
        for (nfds_t i = 0; i < count; ++i) {
            pthread_mutex_lock(&lock);
            const int mine = handleOf(fds[i].fd) != NULL;
            const short events = mine ? nodeEvents(fds[i].fd, &due) : 0;
            pthread_mutex_unlock(&lock);
            if (mine)
                fds[i].revents = (short)(events & (fds[i].events | POLLERR | POLLHUP));
            else if (next_poll()(&fds[i], 1, 0) < 0)
                fds[i].revents = 0;
            ready += fds[i].revents != 0;
        }
        const double now = monotonicNow();
        if (ready || now >= deadline) return ready;
        double wait = due - now;
        if (ours < (int)count && wait > 0.005) wait = 0.005;  // the others are looked at again soon
        struct timespec pause = {(time_t)wait, (long)((wait - (double)(time_t)wait) * 1e9)};
        nanosleep(&pause, NULL);
    }
}

// --- Interposed: the listing of /dev -----------------------------------------------------------------------

static int isDevFolder(DIR* dir) {
    struct stat folder, dev;
    return dir && fstat(dirfd(dir), &folder) == 0 && stat("/dev", &dev) == 0 && folder.st_dev == dev.st_dev &&
           folder.st_ino == dev.st_ino;
}

static DIR* track(DIR* dir) {
    if (!isDevFolder(dir)) return dir;
    pthread_mutex_lock(&lock);
    readControl();
    for (int i = 0; i < maxDirs; ++i)
        if (!listings[i].dir) {
            memset(&listings[i], 0, sizeof listings[i]);
            listings[i].dir = dir;
            break;
        }
    pthread_mutex_unlock(&lock);
    return dir;
}

EXPORT DIR* opendir(const char* name) { return track(next_opendir()(name)); }
EXPORT DIR* fdopendir(int fd) { return track(next_fdopendir()(fd)); }

EXPORT int closedir(DIR* dir) {
    pthread_mutex_lock(&lock);
    for (int i = 0; i < maxDirs; ++i)
        if (listings[i].dir == dir) listings[i].dir = NULL;
    pthread_mutex_unlock(&lock);
    return next_closedir()(dir);
}

static int isVideoName(const char* name) { return !strncmp(name, "video", 5); }

/// The next entry of a listing of /dev: the real ones without their video nodes, then ours.
static struct dirent64* listed(DIR* dir, struct dirent64* (*next)(DIR*)) {
    Listing* l = NULL;
    pthread_mutex_lock(&lock);
    for (int i = 0; i < maxDirs && !l; ++i)
        if (listings[i].dir == dir) l = &listings[i];
    pthread_mutex_unlock(&lock);
    if (!l) return next(dir);
    struct dirent64* entry;
    while ((entry = next(dir)) && isVideoName(entry->d_name)) {
    }
    if (entry) return entry;
    pthread_mutex_lock(&lock);
    const int add = !l->added && present();
    l->added = 1;
    pthread_mutex_unlock(&lock);
    if (!add) return NULL;
    memset(&l->entry, 0, sizeof l->entry);
    l->entry.d_ino = 0x7e57;
    l->entry.d_reclen = sizeof l->entry;
    l->entry.d_type = DT_CHR;
    snprintf(l->entry.d_name, sizeof l->entry.d_name, "%s", nodeName);
    return &l->entry;
}

static struct dirent64* nextReaddir(DIR* dir) { return (struct dirent64*)next_readdir()(dir); }

EXPORT struct dirent* readdir(DIR* dir) { return (struct dirent*)listed(dir, nextReaddir); }
EXPORT struct dirent64* readdir64(DIR* dir) { return listed(dir, next_readdir64()); }
