"""Prints the accessible tree of the running kelto as AT-SPI gives it to a screen reader, and
checks what Orca would read of the focused hex view and of the icon-only pick buttons."""
import sys
import time

import pyatspi

EXPECTED_VIEW = ("text", "Hex view of the input file", "Caret at 0x1 (1)    Selection: 0x2 (2) bytes")
EXPECTED_BUTTONS = {"Pick start address", "Pick end address"}


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(50):
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None and application.name == name:
                return application
        time.sleep(0.1)
    return None


def walk(accessible, depth, found):
    role, name, description = accessible.getRoleName(), accessible.name, accessible.description
    focused = accessible.getState().contains(pyatspi.STATE_FOCUSED)
    print("  " * depth + f"[{role}] name={name!r} description={description!r}" + (" FOCUSED" if focused else ""))
    if focused:
        found["focused"] = (role, name, description)
    if role == "push button":
        found["buttons"].add(name)
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, found)


def focused_object(accessible):
    if accessible.getState().contains(pyatspi.STATE_FOCUSED):
        return accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        found = focused_object(child) if child is not None else None
        if found is not None:
            return found
    return None


def main():
    application = find_application("kelto")
    if application is None:
        print("kelto is not on the accessibility bus")
        return 1
    # The keys the user typed are handled by now or soon: wait for the view to have the focus
    # with the selection they made, for ten seconds at most.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        focus = focused_object(application)
        if focus is not None and (focus.getRoleName(), focus.name, focus.description) == EXPECTED_VIEW:
            break
        time.sleep(0.05)
    found = {"focused": None, "buttons": set()}
    walk(application, 0, found)
    failures = []
    if found["focused"] != EXPECTED_VIEW:
        failures.append(f"the focused object is {found['focused']!r}, not the view {EXPECTED_VIEW!r}")
    if not EXPECTED_BUTTONS <= found["buttons"]:
        failures.append(f"the pick buttons are not named: {sorted(found['buttons'])!r}")
    for failure in failures:
        print("FAILED:", failure)
    print(f"{2 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
