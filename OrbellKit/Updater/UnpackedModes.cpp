/*
 * Turns an entry's archived mode into the one to apply, caching per group whether group write may
 * stay.
 */
#include "UnpackedModes.h"

#include "OwnedTree.h"

UnpackedModes::UnpackedModes(uid_t user)
    : m_user(user)
{
}

mode_t UnpackedModes::of(const struct stat &made, mode_t archived)
{
    // Example: a file archived 0777 gives 0777 | 0600 = 0777, which the 0775 mask turns into 0775.
    mode_t mode = (archived | (S_ISDIR(made.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR)) & 0775;
    if (mode & S_IWGRP) {
        auto known = m_ownGroups.find(made.st_gid);
        if (known == m_ownGroups.end())
            known = m_ownGroups.emplace(made.st_gid, OwnedTree::isPrivateGroup(made.st_gid, m_user)).first;
        if (!known->second)
            mode &= ~mode_t(S_IWGRP);
    }
    return mode;
}
