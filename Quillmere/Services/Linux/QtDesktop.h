#pragma once

#include "Desktop.h"

// The clipboard and the file manager through Qt; a folder is handed over as a file URL,
// never through a shell.
class QtDesktop : public Desktop
{
public:
    void copyText(const QString &text) override;
    void openFolder(const QString &path) override;
};
