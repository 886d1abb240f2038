#pragma once

#include <QString>

// The desktop's clipboard and file manager.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // Replaces the clipboard's contents with plain text.
    virtual void copyText(const QString &text) = 0;
    // Shows the folder in the file manager; the answer is not reported.
    virtual void openFolder(const QString &path) = 0;
};
