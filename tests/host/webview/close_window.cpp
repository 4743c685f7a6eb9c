// Test tool: asks every window of a process to close, as a window manager's close button does
// (a WM_DELETE_WINDOW message), so tests can close the real program's window the normal way.
//
// usage: close-window <pid>     exit status 0 when at least one window was asked, 1 otherwise
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Reads the window's _NET_WM_PID as one CARDINAL item; Xlib hands back format-32 data as longs, so
// the value is read as unsigned long. A missing property, another type, another format or more
// than one item gives false.
bool has_pid(Display* display, Window window, Atom pid_atom, unsigned long pid) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                                          &count, &remaining, &data);
    bool match = false;
    if (status == Success && data != nullptr && format == 32 && count == 1) {
        match = *reinterpret_cast<unsigned long*>(data) == pid;
    }
    // Xlib's buffer is freed whenever one was returned, even when the checks above rejected it.
    if (data != nullptr) {
        XFree(data);
    }
    return match;
}

// True when the window's WM_PROTOCOLS list names WM_DELETE_WINDOW; windows that do not list it are
// skipped, since they have not declared that they handle the message.
bool takes_delete(Display* display, Window window, Atom delete_atom) {
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            found = found || protocols[i] == delete_atom;
        }
        XFree(protocols);
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: close-window <pid>\n");
        return 2;
    }
    // strtoul yields 0 for text that is not a number.
    const unsigned long pid = std::strtoul(argv[1], nullptr, 10);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "close-window: cannot open the display\n");
        return 2;
    }
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);

    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int asked = 0;
    // Only the root's direct children are examined, not their descendants.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // Each condition skips the window: it is unreadable, it is not viewable, it has
            // another pid, or it does not take WM_DELETE_WINDOW.
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable || !has_pid(display, children[i], pid_atom, pid) ||
                !takes_delete(display, children[i], delete_atom)) {
                continue;
            }
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols_atom;
            event.xclient.format = 32;
            // The WM_PROTOCOLS message layout: the protocol atom in l[0] and a timestamp in l[1].
            event.xclient.data.l[0] = static_cast<long>(delete_atom);
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask, XSendEvent delivers the event to the client that created
            // the window.
            XSendEvent(display, children[i], False, NoEventMask, &event);
            ++asked;
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    // XCloseDisplay flushes the queued requests, so the messages reach the server before the tool
    // exits.
    XCloseDisplay(display);
    return asked > 0 ? 0 : 1;
}
