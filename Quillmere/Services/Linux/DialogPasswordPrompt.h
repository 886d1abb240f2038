#pragma once

#include "PasswordPrompt.h"

// The password prompt as a small application-modal dialog that does not block the caller.
class DialogPasswordPrompt : public PasswordPrompt
{
public:
    void ask(const ShareSpec &spec, QObject *context, Done done) override;
};
