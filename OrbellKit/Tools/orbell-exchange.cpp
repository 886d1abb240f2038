// orbell-exchange NEW DEST
// Swaps two folders of one file system in a single step, so that DEST is never missing or
// half there: afterwards DEST holds what NEW held and NEW what DEST held. The install
// script runs it once the complete new version stands beside the application.
// Exit status: 0 swapped; 3 this file system cannot swap in one step (the script then
// moves the folders one after the other); 1 any other failure, nothing changed.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 1;
    if (::renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) == 0)
        return 0;
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? 3 : 1;
}
