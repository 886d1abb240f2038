// orbell-exchange NEW DEST FOLDER VERSION STAGING
// Swaps the complete new version NEW in for DEST, when it may (InstallCheck::mayReplace:
// DEST is still the folder FOLDER in version VERSION that the installing instance ran
// from, whose staging folder is STAGING), in a single step, so that DEST is never missing or
// half there: afterwards DEST holds what NEW held and NEW what DEST held. The install
// script runs it, holding the install lock, once NEW stands complete beside DEST.
// Exit status: 0 swapped; 3 it may, but this file system cannot swap in one step (the
// script then moves the folders one after the other); 4 it may not, nothing changed; 1 any
// other failure, nothing changed.
#include "InstallCheck.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

int main(int argc, char *argv[])
{
    if (argc != 6)
        return 1;
    if (!InstallCheck::mayReplace(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), QString::fromUtf8(argv[4]),
                                  QFile::decodeName(argv[1]), QFile::decodeName(argv[5])))
        return 4;
    if (::renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) == 0)
        return 0;
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? 3 : 1;
}
