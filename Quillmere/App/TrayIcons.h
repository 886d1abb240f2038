#pragma once

#include <QIcon>

// The tray's two drawings: the connected drive while every line is well, the drive with
// an exclamation mark while at least one needs attention. Rendered once per process at the
// sizes panels ask for.
namespace TrayIcons {

const QIcon &connected();
const QIcon &attention();
const QIcon &forAttention(bool attention);

// The application's own icon, for windows.
const QIcon &application();

} // namespace TrayIcons
