#pragma once

#include <map>

#include <sys/stat.h>

// The modes of what the unpacker writes: those the user's own unpacking of the archive would
// give, as tar gives them to a user who is not root, whatever the archive asks for. The owner
// may always read and write (and enter a folder), nobody else may ever write, and the group
// may write only where it is the user's own group, which nobody else is in: the rule that
// tells whether others may change the folder holding the app (OwnedTree::parentOf). No
// setuid, setgid or sticky bit.
class UnpackedModes
{
public:
    explicit UnpackedModes(uid_t user);

    // The mode for the folder or file `made`, as it was made, whose entry asks for
    // `archived`.
    mode_t of(const struct stat &made, mode_t archived);

private:
    uid_t m_user;
    // Whether each group met so far is the user's own: every answer reads the whole
    // accounts database, and an archive's entries mostly share one group.
    std::map<gid_t, bool> m_ownGroups;
};
