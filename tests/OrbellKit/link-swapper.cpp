// link-swapper FOLDER LINK TARGET
// The other user of the updater's tests: swaps their folder FOLDER with their link LINK
// (to TARGET) in one step, over and over, and makes either again when it is gone.
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 1;
    for (;;) {
        if (::renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) == 0 || errno != ENOENT)
            continue;
        // Whichever went is made again, so that one folder and one link stand there.
        struct stat first;
        struct stat second;
        const bool hasFirst = ::lstat(argv[1], &first) == 0;
        const bool hasSecond = ::lstat(argv[2], &second) == 0;
        const bool linkLeft = (hasFirst && S_ISLNK(first.st_mode)) || (hasSecond && S_ISLNK(second.st_mode));
        for (const char *name : std::array<const char *, 2>{argv[1], argv[2]}) {
            struct stat info;
            if (::lstat(name, &info) == 0)
                continue;
            if (linkLeft)
                ::mkdir(name, 0755);
            else
                ::symlink(argv[3], name);
            break;
        }
    }
}
