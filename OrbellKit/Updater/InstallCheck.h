#pragma once

#include <QString>

// What an install script asks right before it swaps its verified copy in, while it holds
// the lock that one install of an app folder at a time holds from this check to the swap:
// whether the copy may take the app folder's place. It may only while the folder there is
// still the one its instance ran from, in the version that instance ran, and the copy is
// newer. And it leaves the place to another instance of that folder that holds a newer
// verified copy still to be installed: whatever the order of the quits, the newest one ends
// in place. Asked by the swap helper (orbell-exchange) right before it swaps.
namespace InstallCheck {

// "device:inode" of the folder at `path` (a link is not followed); empty when no folder
// stands there.
QString folderIdentity(const QString &path);

// Whether `newCopy` may take the place of `appFolder`: `identity` and `version` are those
// of the app folder the copy's instance ran from; `staging` is that instance's own staging
// folder, beside the other instances' ones.
bool mayReplace(const QString &appFolder, const QString &identity, const QString &version, const QString &newCopy,
                const QString &staging);

} // namespace InstallCheck
