#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Whether this process can open windows: an X display, a Wayland socket, or a Qt platform
// chosen explicitly (the developer modes run on the offscreen one). Asked before the
// application object exists, since Qt aborts when it finds no display at all.
namespace GraphicalSession {

bool available();

// The sentence printed when there is none.
const char *missingMessage();
// The sentence printed when there is a display but Qt can start no platform on it (its
// Wayland or X11 support is not installed, or the display does not answer).
const char *unusableMessage();

// Held across the making of the application object. Where the session has a Wayland
// display and no X11 one and the user chose no platform, Qt is asked for Wayland (left to
// itself it would try X11 and fail). Where no platform can start, Qt aborts the process
// after a few lines of diagnostics; this prints `unusableMessage()` in their place and ends
// the process with status 1. Qt's other messages from that time are passed on at release.
class PlatformStart
{
    Q_DISABLE_COPY_MOVE(PlatformStart)

public:
    PlatformStart();
    ~PlatformStart();
    void release();
    // The platform asked for, empty when Qt chooses.
    QByteArray chosen() const { return m_chosen; }

private:
    QByteArray m_chosen;
    bool m_held = false;
};

// Qt on X11 hands each finished frame to the server in shared memory, and before it paints
// a region again it waits, with a round trip, until the server has read the last frame.
// Quillmere's repaints are small and frequent (a marching line repaints one strip sixteen
// times a second), and sending those few pixels through the socket costs far less than the
// wait. Qt reads its switch once, while the application object is made: hold this across
// that, then release it, so that programs started from Quillmere keep their own default.
// A switch the user set is left as it is.
class SocketImages
{
    Q_DISABLE_COPY_MOVE(SocketImages)

public:
    SocketImages();
    ~SocketImages();
    void release();

private:
    bool m_set = false;
};

} // namespace GraphicalSession
