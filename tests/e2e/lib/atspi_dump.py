"""Prints the accessible tree of a running program, one line per object:
its depth as indentation, then role|name|description, as a screen reader
reads them through AT-SPI. Usage: atspi_dump.py <application name>"""
import sys

import pyatspi


def walk(accessible, depth):
    print("%s%s|%s|%s" % ("  " * depth, accessible.getRoleName(), accessible.name,
                          accessible.description))
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == sys.argv[1]:
        for i in range(app.childCount):
            walk(app.getChildAtIndex(i), 0)
        break
else:
    sys.exit("no application %s on the accessibility bus" % sys.argv[1])
