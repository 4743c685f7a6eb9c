#pragma once
// Owning handles for GLib memory and GObject references, so every object the web-view layer takes is
// released on every path.

#include <glib-object.h>
#include <memory>
#include <utility>

namespace tarnwick::webview {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

/// Holds one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

/// Takes over a reference the caller already owns (a "transfer full" return value).
template <class T>
GObjectPtr<T> adopt(T* object) {
    return GObjectPtr<T>(object);
}

/// Adds a reference of its own.
template <class T>
GObjectPtr<T> retain(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

/// Memory from g_malloc (strings returned "transfer full").
template <class T>
using GMemPtr = std::unique_ptr<T, GFree>;

/// Hands an object to C code as its user data; the code gives it back to take_back (or to
/// release_owned as a destroy notification) exactly once.
template <class T>
gpointer hand_over(std::unique_ptr<T> object) {
    return object.release();
}

template <class T>
std::unique_ptr<T> take_back(gpointer data) {
    return std::unique_ptr<T>(static_cast<T*>(data));
}

template <class T>
void release_owned(gpointer data) {
    take_back<T>(data);
}

} // namespace tarnwick::webview
