#pragma once

#include <QString>

#include <optional>

// Opening Quillmere when the user logs in.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    // None on success, else the sentence telling why it failed.
    virtual std::optional<QString> set(bool on) = 0;
    virtual bool isEnabled() const = 0;
};
