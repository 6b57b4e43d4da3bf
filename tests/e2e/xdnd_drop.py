#!/usr/bin/env python3
"""Drops files on the X screen as a desktop file manager does, through the XDND protocol.

    xdnd_drop.py X Y FILE...

X and Y are root-window coordinates. The drop target is the deepest window at that point that
announces XdndAware. The files are offered as text/uri-list. Exits 0 when the target accepted
and finished the drop, 1 (with a reason on stderr) otherwise. Only libX11 is needed (ctypes),
so the tests need no extra package.
"""
import ctypes
import ctypes.util
import os
import sys
import time
import urllib.parse

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = Atom = Time = ctypes.c_ulong


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", Window), ("requestor", Window),
                ("selection", Atom), ("target", Atom), ("property", Atom), ("time", Time)]


class Selection(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", Time)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("request", SelectionRequest),
                ("selection", Selection), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE, SELECTION_REQUEST, SELECTION_NOTIFY = 33, 30, 31
PROP_MODE_REPLACE = 0
XA_ATOM = 4

x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XCreateSimpleWindow.restype = Window
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, Atom, Window, Time]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(Window)]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                   Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_void_p)]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int,
                                ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def fail(reason):
    sys.stderr.write("xdnd_drop: %s\n" % reason)
    sys.exit(1)


def main():
    if len(sys.argv) < 4:
        fail("usage: xdnd_drop.py X Y FILE...")
    x, y = int(sys.argv[1]), int(sys.argv[2])
    uris = "".join("file://%s\r\n" % urllib.parse.quote(os.path.abspath(f)) for f in sys.argv[3:])

    display = x11.XOpenDisplay(None)
    if not display:
        fail("cannot open the display")
    atom = lambda name: x11.XInternAtom(display, name.encode(), 0)
    aware, uri_list = atom("XdndAware"), atom("text/uri-list")
    root = x11.XDefaultRootWindow(display)
    source = x11.XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0)

    # The deepest window under the point that takes drops.
    target, window = 0, root
    version = 0
    while window:
        kind, size, count, rest = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if x11.XGetWindowProperty(display, window, aware, 0, 1, 0, XA_ATOM, ctypes.byref(kind),
                                  ctypes.byref(size), ctypes.byref(count), ctypes.byref(rest),
                                  ctypes.byref(data)) == 0 and data.value:
            if count.value:
                target, version = window, ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
            x11.XFree(data)
        child, tx, ty = Window(), ctypes.c_int(), ctypes.c_int()
        x11.XTranslateCoordinates(display, root, window, x, y, ctypes.byref(tx), ctypes.byref(ty),
                                  ctypes.byref(child))
        window = child.value
    if not target:
        fail("no XdndAware window at %d,%d" % (x, y))
    version = min(version, 5)

    x11.XSetSelectionOwner(display, atom("XdndSelection"), source, 0)

    def send(name, *values):
        event = Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = target
        event.client.message_type = atom(name)
        event.client.format = 32
        for i, v in enumerate(values):
            event.client.l[i] = v
        x11.XSendEvent(display, target, 0, 0, ctypes.byref(event))
        x11.XFlush(display)

    def wait_for(handle, seconds=15):
        deadline = time.time() + seconds
        event = Event()
        while time.time() < deadline:
            while x11.XPending(display):
                x11.XNextEvent(display, ctypes.byref(event))
                if event.type == SELECTION_REQUEST:
                    answer(event.request)
                result = handle(event)
                if result is not None:
                    return result
            time.sleep(0.01)
        return None

    def answer(request):
        reply = Event()
        reply.selection.type = SELECTION_NOTIFY
        reply.selection.requestor = request.requestor
        reply.selection.selection = request.selection
        reply.selection.target = request.target
        reply.selection.time = request.time
        reply.selection.property = 0
        if request.target == uri_list:
            prop = request.property or request.target
            payload = uris.encode()
            x11.XChangeProperty(display, request.requestor, prop, uri_list, 8, PROP_MODE_REPLACE,
                                payload, len(payload))
            reply.selection.property = prop
        x11.XSendEvent(display, request.requestor, 0, 0, ctypes.byref(reply))
        x11.XFlush(display)

    def client(name):
        wanted = atom(name)
        return lambda e: e if e.type == CLIENT_MESSAGE and e.client.message_type == wanted else None

    send("XdndEnter", source, version << 24, uri_list, 0, 0)
    send("XdndPosition", source, 0, (x << 16) | y, 0, atom("XdndActionCopy"))
    status = wait_for(client("XdndStatus"))
    if status is None:
        send("XdndLeave", source)
        fail("no XdndStatus from window 0x%x" % target)
    if not status.client.l[1] & 1:
        send("XdndLeave", source)
        fail("window 0x%x refused the drop" % target)
    send("XdndDrop", source, 0, 0)
    finished = wait_for(client("XdndFinished"))
    x11.XCloseDisplay(display)
    if finished is None:
        fail("no XdndFinished from window 0x%x" % target)
    sys.exit(0)


main()
