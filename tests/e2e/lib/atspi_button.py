"""Prints the screen position of the centre of a running program's push
button, found by its accessible name, as "x y", for a real click on it.
Usage: atspi_button.py <application name> <button name>"""
import sys

import pyatspi


def find(accessible, name):
    if accessible.getRoleName() == "push button" and accessible.name == name:
        return accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        found = find(child, name) if child is not None else None
        if found is not None:
            return found
    return None


for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == sys.argv[1]:
        button = find(app, sys.argv[2])
        if button is None:
            sys.exit("no button %s" % sys.argv[2])
        box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(box.x + box.width // 2, box.y + box.height // 2)
        break
else:
    sys.exit("no application %s on the accessibility bus" % sys.argv[1])
