/*
 * Owning handles for GLib memory: each deleter passes the pointer to g_object_unref, g_free or
 * g_error_free, and unique_ptr skips it for null.
 */
#pragma once

#include <gio/gio.h>

#include <memory>

// Owning handles for GLib objects and strings.
struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter
{
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
