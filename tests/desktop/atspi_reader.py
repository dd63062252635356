#!/usr/bin/env python3
"""What a screen reader reads of a running program, through AT-SPI.

    atspi_reader.py tree PID      every object under the program's windows:
                                  role, name and the states a reader speaks
    atspi_reader.py checks PID    prints "ready", then each object the focus
                                  moves to, each change of a checked state and
                                  each notification the program sends, until a
                                  line comes on stdin (or a 60 s guard passes)
"""
import sys
import threading

import pyatspi
from gi.repository import GLib

SPOKEN_STATES = {
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_CHECKABLE: "checkable",
    pyatspi.STATE_FOCUSED: "focused",
}


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    sys.exit("no application with pid %d on the accessibility bus" % pid)


def states(accessible):
    held = accessible.getState()
    return ",".join(name for state, name in SPOKEN_STATES.items() if held.contains(state))


def walk(accessible, depth=0):
    if accessible is None or depth > 40:
        return
    print("%s\t%s\t%s" % (accessible.getRoleName(), accessible.name, states(accessible)), flush=True)
    for child in accessible:
        walk(child, depth + 1)


def tree(pid):
    for window in application(pid):
        walk(window)


def checks(pid):
    application(pid)
    loop = GLib.MainLoop()

    def changed(event):
        if event.source is None or event.source.get_process_id() != pid:
            return
        if event.type.endswith(":showing"):
            if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                print("notification\t%s" % event.source.name, flush=True)
            return
        if event.type.endswith(":focused"):
            if event.detail1 == 1:
                print("focused\t%s\t%s" % (event.source.getRoleName(), event.source.name), flush=True)
            return
        print("changed\t%s\t%s\t%d" % (event.source.getRoleName(), event.source.name, event.detail1), flush=True)

    pyatspi.Registry.registerEventListener(changed, "object:state-changed:checked", "object:state-changed:focused",
                                           "object:state-changed:showing")

    def wait_for_end():
        sys.stdin.readline()
        GLib.idle_add(loop.quit)

    threading.Thread(target=wait_for_end, daemon=True).start()
    GLib.timeout_add_seconds(60, loop.quit)
    GLib.idle_add(lambda: print("ready", flush=True) and False)
    loop.run()


if __name__ == "__main__":
    {"tree": tree, "checks": checks}[sys.argv[1]](int(sys.argv[2]))
