#pragma once

#include <QString>

// Removal of what this user made, in folders that someone else may be able to change:
// every folder is held open while its entries go, no name is looked up a second time once
// it was checked, no link is followed, and nothing that another user owns is removed (nor
// anything inside it).
namespace OwnedTree {

// Removes the file, link or whole folder at `path`. True when nothing stands there
// afterwards.
bool remove(const QString &path);
// The same for the entry `name` of the open folder `folder`.
bool removeAt(int folder, const QByteArray &name);

// Whether the folder that holds `path` belongs to this user and nobody else may write to
// it: only there can nobody else put a link or a folder of theirs beside `path`.
bool isPrivateParent(const QString &path);
// Whether the entry at `path` (not followed when it is a link) is this user's own folder.
bool isOwnFolder(const QString &path);

} // namespace OwnedTree
