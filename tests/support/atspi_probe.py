'''What assistive technology sees of a program on the accessibility bus, for the desktop tests.

  atspi_probe.py find <application> <role> <name> [seconds]
      waits until the application shows an element of that role and accessible name; prints "found", or
      the applications and the tree it saw
  atspi_probe.py gone <application> <role> <name> [seconds]
      waits until no such element is left; prints "gone", or the tree it saw
  atspi_probe.py press <application> <name> [seconds] [role]
      presses the first push button (or element of that role: "check box", "menu item") of that accessible
      name through its action; prints "pressed"
  atspi_probe.py states <application> <role> <name> [seconds]
      waits for an element of that role and name and prints "states: " and its states ("checked",
      "showing", …) on one line
  atspi_probe.py type <application> <name> <text> [seconds]
      puts the text into the first text field of that accessible name (plain or password), as a screen
      reader's editing command does; prints "typed"
  atspi_probe.py extents <application> <role> <name> [seconds]
      waits for an element of that role and name and prints "extents: x y width height" on the screen
  atspi_probe.py text <application> <role> <name> [seconds]
      waits for an element of that role and name and prints "text: " and the text it holds
  atspi_probe.py value <application> <role> <name> [seconds]
      waits for an element of that role and name and prints "value: " and its current, least and greatest
      value (a slider's), as a screen reader reads them
  atspi_probe.py focused <application>
      prints "focused: " and the "role: name" of the element that has the keyboard focus, or "focused: none"
  atspi_probe.py buttons <application>
      prints each of the application's windows as "frame: x y width height name" on the screen, each
      followed by its push buttons, one "button: x y width height name" a line
  atspi_probe.py tree <application>
      prints the application's tree: one "role: name" line per element, indented by depth

The bus is found the way every assistive technology finds it (the display's AT_SPI_BUS property, or
org.a11y.Bus on the session bus).
'''
import sys
import time

import pyatspi


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
            if app is not None:
                found.append(app)
        except Exception:
            pass
    return found


def application(name):
    for app in applications():
        try:
            if app.name.lower() == name.lower():
                return app
        except Exception:
            pass
    return None


def walk(node, depth=0, limit=40):
    if node is None or depth > limit:
        return
    yield depth, node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def describe(node):
    try:
        return f'{node.getRoleName()}: {node.name}'
    except Exception as error:
        return f'? ({error})'


def tree(name):
    app = application(name)
    if app is None:
        names = ', '.join(describe(a) for a in applications())
        return f'no application "{name}" (there are: {names})\n'
    return ''.join('  ' * depth + describe(node) + '\n' for depth, node in walk(app))


TEXT_ROLES = ('text', 'password text', 'entry', 'spin button')


def find(name, role, label):
    roles = TEXT_ROLES if role == 'field' else (role,)
    app = application(name)
    if app is None:
        return None
    for _, node in walk(app):
        try:
            if node.getRoleName() in roles and node.name == label:
                return node
        except Exception:
            pass
    return None


def wait_for(name, role, label, seconds):
    deadline = time.monotonic() + seconds
    while True:
        node = find(name, role, label)
        if node is not None or time.monotonic() > deadline:
            return node
        time.sleep(0.2)


def type_into(name, label, text, seconds):
    node = wait_for(name, 'field', label, seconds)
    if node is None:
        return False
    node.queryEditableText().setTextContents(text)
    return True


def buttons(name):
    app = application(name)
    if app is None:
        return ''
    out = ''
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        for _, node in walk(window):
            try:
                role = node.getRoleName()
                if node is not window and role != 'push button':
                    continue
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                kind = 'frame' if node is window else 'button'
                out += f'{kind}: {box.x} {box.y} {box.width} {box.height} {node.name}\n'
            except Exception:
                pass
    return out


def main(argv):
    command = argv[1]
    if command == 'buttons':
        sys.stdout.write(buttons(argv[2]))
        return 0
    if command == 'tree':
        sys.stdout.write(tree(argv[2]))
        return 0
    if command == 'focused':
        app = application(argv[2])
        for _, node in walk(app):
            try:
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    print('focused: ' + describe(node))
                    return 0
            except Exception:
                pass
        print('focused: none')
        return 0
    if command == 'find':
        seconds = float(argv[5]) if len(argv) > 5 else 10
        if wait_for(argv[2], argv[3], argv[4], seconds) is not None:
            print('found')
            return 0
        sys.stdout.write(tree(argv[2]))
        return 1
    if command == 'gone':
        seconds = float(argv[5]) if len(argv) > 5 else 10
        deadline = time.monotonic() + seconds
        while find(argv[2], argv[3], argv[4]) is not None:
            if time.monotonic() > deadline:
                sys.stdout.write(tree(argv[2]))
                return 1
            time.sleep(0.2)
        print('gone')
        return 0
    if command == 'states':
        seconds = float(argv[5]) if len(argv) > 5 else 10
        node = wait_for(argv[2], argv[3], argv[4], seconds)
        if node is None:
            sys.stdout.write(tree(argv[2]))
            return 1
        print('states: ' + ' '.join(sorted(pyatspi.stateToString(s) for s in node.getState().getStates())))
        return 0
    if command in ('extents', 'text', 'value'):
        seconds = float(argv[5]) if len(argv) > 5 else 10
        node = wait_for(argv[2], argv[3], argv[4], seconds)
        if node is None:
            sys.stdout.write(tree(argv[2]))
            return 1
        if command == 'text':
            text = node.queryText()
            print('text: ' + text.getText(0, text.characterCount))
            return 0
        if command == 'value':
            value = node.queryValue()
            print(f'value: {value.currentValue:g} {value.minimumValue:g} {value.maximumValue:g}')
            return 0
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(f'extents: {box.x} {box.y} {box.width} {box.height}')
        return 0
    if command == 'press':
        seconds = float(argv[4]) if len(argv) > 4 else 10
        role = argv[5] if len(argv) > 5 else 'push button'
        deadline = time.monotonic() + seconds
        node = wait_for(argv[2], role, argv[3], seconds)
        if node is None:
            sys.stdout.write(tree(argv[2]))
            return 1
        # A button that is still disabled (its form not yet redrawn) would ignore the press.
        while not node.getState().contains(pyatspi.STATE_SENSITIVE):
            if time.monotonic() > deadline:
                sys.stdout.write('disabled\n' + tree(argv[2]))
                return 1
            time.sleep(0.1)
            node = find(argv[2], role, argv[3]) or node
        actions = node.queryAction()
        for i in range(actions.nActions):
            if actions.getName(i) in ('press', 'click', 'Press', 'Toggle'):
                actions.doAction(i)
                print('pressed')
                return 0
        actions.doAction(0)
        print('pressed')
        return 0
    if command == 'type':
        seconds = float(argv[5]) if len(argv) > 5 else 10
        if not type_into(argv[2], argv[3], argv[4], seconds):
            sys.stdout.write(tree(argv[2]))
            return 1
        print('typed')
        return 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
