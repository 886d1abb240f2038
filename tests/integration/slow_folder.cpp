// A folder served through FUSE whose transfers answer late, or not at all until they are
// released: a disk or a network below a file server that has become slow or hangs, while
// the server itself answers at once. scripts/test-servers mounts it under a Samba share.
//
//   slow_folder SOURCE MOUNTPOINT CONTROL
//
// SOURCE is served at MOUNTPOINT (for every user: the file server reads it as root and as
// the share's owner). CONTROL holds the layer's state, one line: "delay <ms>" (every
// transfer that many milliseconds late; 0 answers at once) or "hold" (every transfer waits
// until the state changes). SIGUSR1 makes the layer read it again; it then writes what it
// took to CONTROL.now, so whoever changed it can wait until it counts. SIGTERM stops the
// layer and unmounts the folder: waiting requests are answered first.
//
// A transfer is a request that opens, reads, writes, syncs or closes a file, or asks for
// the folder's size and free space (what a health check's statfs comes down to). Lookups,
// attributes, extended attributes and listings answer at once, as a server's caches
// would: one SMB request makes a file server ask the folder tens of those, and delaying
// each would make any client's request run out of time, with or without a program
// watching the mount.
//
// Each request runs as the user who made it (its fsuid and fsgid), so files keep the
// owners and permissions they would have on SOURCE itself.

#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <fuse_lowlevel.h>

#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string source;
std::string control;

// The state every request passes through.
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    long delayMs = 0;
};
Gate gate;

bool stopping()
{
    fuse_context *context = fuse_get_context();
    return context && context->fuse && fuse_session_exited(fuse_get_session(context->fuse));
}

// Holds the request while the layer holds, then makes it late. libfuse's signal handler
// only marks the session as ended, so the waits look at that every so often: a stop
// answers what waits instead of hanging on it.
void pass()
{
    using namespace std::chrono;
    std::unique_lock<std::mutex> held(gate.lock);
    const auto tick = milliseconds(200);
    while (gate.holding && !stopping())
        gate.changed.wait_for(held, tick);
    const auto due = steady_clock::now() + milliseconds(gate.delayMs);
    while (!gate.holding && steady_clock::now() < due && !stopping())
        gate.changed.wait_until(held, std::min(due, steady_clock::now() + tick));
    // Held again while late: wait for the release, as a request that came now would.
    while (gate.holding && !stopping())
        gate.changed.wait_for(held, tick);
}

// The request runs as its caller for as long as it lives.
class AsCaller
{
public:
    enum Kind { lookup, transfer };
    explicit AsCaller(Kind kind)
    {
        const fuse_context *context = fuse_get_context();
        m_gid = setfsgid(context->gid);
        m_uid = setfsuid(context->uid);
        if (kind == transfer)
            pass();
    }
    ~AsCaller()
    {
        setfsuid(m_uid);
        setfsgid(m_gid);
    }
    AsCaller(const AsCaller &) = delete;
    AsCaller &operator=(const AsCaller &) = delete;

private:
    int m_uid;
    int m_gid;
};

std::string real(const char *path)
{
    return source + path;
}

int result(int value)
{
    return value < 0 ? -errno : value;
}

void readControl()
{
    std::ifstream file(control);
    std::string word;
    long value = 0;
    file >> word >> value;
    {
        std::lock_guard<std::mutex> held(gate.lock);
        if (word == "hold") {
            gate.holding = true;
        } else if (word == "delay" && value >= 0) {
            gate.holding = false;
            gate.delayMs = value;
        }
    }
    gate.changed.notify_all();
    std::ostringstream now;
    {
        std::lock_guard<std::mutex> held(gate.lock);
        if (gate.holding)
            now << "hold\n";
        else
            now << "delay " << gate.delayMs << "\n";
    }
    const std::string written = control + ".now";
    const std::string partial = written + ".partial";
    std::ofstream(partial) << now.str();
    std::rename(partial.c_str(), written.c_str());
}

void *init(fuse_conn_info *, fuse_config *config)
{
    // Inode numbers and sizes as SOURCE has them; the kernel's caches as for any FUSE
    // folder, so what reaches the layer is what a slow disk would see.
    config->use_ino = 1;
    return nullptr;
}

int getattr(const char *path, struct stat *st, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::lookup);
    return result(fi ? fstat(int(fi->fh), st) : lstat(real(path).c_str(), st));
}

int access(const char *path, int mask)
{
    AsCaller caller(AsCaller::lookup);
    return result(::access(real(path).c_str(), mask));
}

int readlink(const char *path, char *buffer, size_t size)
{
    AsCaller caller(AsCaller::lookup);
    const ssize_t length = ::readlink(real(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int opendir(const char *path, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::lookup);
    DIR *dir = ::opendir(real(path).c_str());
    if (!dir)
        return -errno;
    fi->fh = reinterpret_cast<uint64_t>(dir);
    return 0;
}

int readdir(const char *, void *buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info *fi, fuse_readdir_flags)
{
    AsCaller caller(AsCaller::lookup);
    DIR *dir = reinterpret_cast<DIR *>(fi->fh);
    if (offset != telldir(dir))
        seekdir(dir, offset);
    errno = 0;
    while (dirent *entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = mode_t(entry->d_type << 12);
        if (fill(buffer, entry->d_name, &st, telldir(dir), fuse_fill_dir_flags(0)))
            return 0;
    }
    return -errno;
}

int releasedir(const char *, fuse_file_info *fi)
{
    closedir(reinterpret_cast<DIR *>(fi->fh));
    return 0;
}

int mknod(const char *path, mode_t mode, dev_t device)
{
    AsCaller caller(AsCaller::lookup);
    return result(::mknod(real(path).c_str(), mode, device));
}

int mkdir(const char *path, mode_t mode)
{
    AsCaller caller(AsCaller::lookup);
    return result(::mkdir(real(path).c_str(), mode));
}

int unlink(const char *path)
{
    AsCaller caller(AsCaller::lookup);
    return result(::unlink(real(path).c_str()));
}

int rmdir(const char *path)
{
    AsCaller caller(AsCaller::lookup);
    return result(::rmdir(real(path).c_str()));
}

int symlink(const char *target, const char *path)
{
    AsCaller caller(AsCaller::lookup);
    return result(::symlink(target, real(path).c_str()));
}

int rename(const char *from, const char *to, unsigned int flags)
{
    AsCaller caller(AsCaller::lookup);
    return result(renameat2(AT_FDCWD, real(from).c_str(), AT_FDCWD, real(to).c_str(), flags));
}

int link(const char *from, const char *to)
{
    AsCaller caller(AsCaller::lookup);
    return result(::link(real(from).c_str(), real(to).c_str()));
}

int chmod(const char *path, mode_t mode, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::lookup);
    return result(fi ? fchmod(int(fi->fh), mode) : ::chmod(real(path).c_str(), mode));
}

int chown(const char *path, uid_t uid, gid_t gid, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::lookup);
    return result(fi ? fchown(int(fi->fh), uid, gid) : lchown(real(path).c_str(), uid, gid));
}

int truncate(const char *path, off_t size, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::lookup);
    return result(fi ? ftruncate(int(fi->fh), size) : ::truncate(real(path).c_str(), size));
}

int utimens(const char *path, const timespec times[2], fuse_file_info *fi)
{
    AsCaller caller(AsCaller::lookup);
    return result(fi ? futimens(int(fi->fh), times) : utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int create(const char *path, mode_t mode, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::transfer);
    const int fd = ::open(real(path).c_str(), fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int open(const char *path, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::transfer);
    const int fd = ::open(real(path).c_str(), fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int read(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::transfer);
    return result(int(pread(int(fi->fh), buffer, size, offset)));
}

int write(const char *, const char *buffer, size_t size, off_t offset, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::transfer);
    return result(int(pwrite(int(fi->fh), buffer, size, offset)));
}

int statfs(const char *path, struct statvfs *st)
{
    AsCaller caller(AsCaller::transfer);
    return result(statvfs(real(path).c_str(), st));
}

int flush(const char *, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::transfer);
    // A close of a duplicate of the descriptor: what the caller's close would report.
    return result(close(dup(int(fi->fh))));
}

int release(const char *, fuse_file_info *fi)
{
    close(int(fi->fh));
    return 0;
}

int fsync(const char *, int dataOnly, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::transfer);
    return result(dataOnly ? fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

int fallocate(const char *, int mode, off_t offset, off_t length, fuse_file_info *fi)
{
    AsCaller caller(AsCaller::transfer);
    return result(::fallocate(int(fi->fh), mode, offset, length));
}

int setxattr(const char *path, const char *name, const char *value, size_t size, int flags)
{
    AsCaller caller(AsCaller::lookup);
    return result(lsetxattr(real(path).c_str(), name, value, size, flags));
}

int getxattr(const char *path, const char *name, char *value, size_t size)
{
    AsCaller caller(AsCaller::lookup);
    return result(int(lgetxattr(real(path).c_str(), name, value, size)));
}

int listxattr(const char *path, char *list, size_t size)
{
    AsCaller caller(AsCaller::lookup);
    return result(int(llistxattr(real(path).c_str(), list, size)));
}

int removexattr(const char *path, const char *name)
{
    AsCaller caller(AsCaller::lookup);
    return result(lremovexattr(real(path).c_str(), name));
}

fuse_operations operations()
{
    fuse_operations ops {};
    ops.init = init;
    ops.getattr = getattr;
    ops.access = access;
    ops.readlink = readlink;
    ops.opendir = opendir;
    ops.readdir = readdir;
    ops.releasedir = releasedir;
    ops.mknod = mknod;
    ops.mkdir = mkdir;
    ops.unlink = unlink;
    ops.rmdir = rmdir;
    ops.symlink = symlink;
    ops.rename = rename;
    ops.link = link;
    ops.chmod = chmod;
    ops.chown = chown;
    ops.truncate = truncate;
    ops.utimens = utimens;
    ops.create = create;
    ops.open = open;
    ops.read = read;
    ops.write = write;
    ops.statfs = statfs;
    ops.flush = flush;
    ops.release = release;
    ops.fsync = fsync;
    ops.fallocate = fallocate;
    ops.setxattr = setxattr;
    ops.getxattr = getxattr;
    ops.listxattr = listxattr;
    ops.removexattr = removexattr;
    return ops;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: slow_folder SOURCE MOUNTPOINT CONTROL\n");
        return 2;
    }
    char *resolved = realpath(argv[1], nullptr);
    if (!resolved) {
        std::perror(argv[1]);
        return 1;
    }
    source = resolved;
    std::free(resolved);
    control = argv[3];

    // SIGUSR1 is taken by one thread of its own, which every other thread (libfuse's
    // workers included, started later) leaves it to.
    sigset_t controlSignals;
    sigemptyset(&controlSignals);
    sigaddset(&controlSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &controlSignals, nullptr);
    readControl();
    std::thread([controlSignals] {
        for (;;) {
            int signal = 0;
            if (sigwait(&controlSignals, &signal) == 0)
                readControl();
        }
    }).detach();

    // Root's mount, open to the file server's users; the source's own modes decide.
    char program[] = "slow_folder";
    char foreground[] = "-f";
    char option[] = "-o";
    char options[] = "allow_other,fsname=slow-folder,subtype=slow-folder";
    char *arguments[] = {program, foreground, option, options, argv[2], nullptr};
    const fuse_operations ops = operations();
    return fuse_main(5, arguments, &ops, nullptr);
}
