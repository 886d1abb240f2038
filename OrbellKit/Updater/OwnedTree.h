#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include <sys/types.h>

// Removal of what this user made, in folders that someone else may be able to change:
// every folder is held open while its entries go, no name is looked up a second time once
// it was checked, no link is followed, and nothing that another user owns is removed (nor
// anything inside it).
namespace OwnedTree {

// Deeper trees than this are not ours to remove: each level holds a descriptor open.
constexpr int maximumDepth = 128;

// The names of the entries of the open folder `folder`, read through a descriptor of its
// own; none when it cannot be read.
std::optional<std::vector<QByteArray>> namesIn(int folder);

// Removes the file, link or whole folder at `path`. True when nothing stands there
// afterwards.
bool remove(const QString &path);
// The same for the entry `name` of the open folder `folder`.
bool removeAt(int folder, const QByteArray &name);

// Who may change the folder that holds `path`. Only in a private one can nobody else put
// a link or a folder of theirs beside `path`.
enum class Parent {
    Private, // this user's, and nobody else may write to it
    Shared, // everyone, or a group with other members, may write to it
    Foreign, // another user's, which nobody else may write to
    Missing,
};
Parent parentOf(const QString &path);
// Whether `group` is the own group of the user `owner`: no other account has it as its
// primary group or is listed in it, and the owner belongs to it.
bool isPrivateGroup(gid_t group, uid_t owner);
bool isPrivateParent(const QString &path);
// Whether the entry at `path` (not followed when it is a link) is this user's own folder.
bool isOwnFolder(const QString &path);

} // namespace OwnedTree
