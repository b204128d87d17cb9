#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tarnwick as a screen reader sees it: the real program on its own Xvfb, with a session bus and an
accessibility bus of the test's own, read over AT-SPI with pyatspi.

    screen_reader.py <tarnwick> <output folder>

The list holds the matters' cards as list items, the matter's page its task cards as check boxes,
each named as it is read; a tick through the card's toggle action reaches the reader as an event
and as the card's checked state, and so does Space pressed on the card once the reader gave it
the focus. Exit 0 on success, 1 on failure, 77 when the buses or the reader
cannot start here (the reason is printed). Everything started is stopped at the end.
"""

import ctypes
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
STEP_TIMEOUT = 20  # seconds for each thing awaited
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

MATTER = "露营"
OVERDUE_TASK = "搭帐篷，截止 2020-01-01，已过期，关联：小王"
OPEN_TASK = "订营地"


class Skip(Exception):
    pass


class Failure(Exception):
    pass


def say(text):
    print(text, file=sys.stderr, flush=True)


def seed_projects():
    none = []
    return [{
        "name": MATTER, "id": "00000001", "created_at": "2026-01-10T09:30:00",
        "tasks": [
            {"name": "搭帐篷", "deadline": "2020-01-01", "id": "a0000001", "completed_at": None,
             "completed": False, "personnel_ids": ["b0000001"], "material_ids": none, "tool_ids": none,
             "other_ids": none},
            {"name": OPEN_TASK, "deadline": "", "id": "a0000002", "completed_at": None, "completed": False,
             "personnel_ids": none, "material_ids": none, "tool_ids": none, "other_ids": none},
        ],
        "personnel": [{"name": "小王", "id": "b0000001", "completed": False}],
        "materials": none, "tools": none, "others": none,
    }]


def first_line(process, timeout):
    """The first line a child writes on its standard output, or None when it does not in time."""
    deadline = time.monotonic() + timeout
    line = b""
    while not line.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(process.stdout.fileno(), 1)
        if not chunk:
            break
        line += chunk
    return line.decode().strip() if line.endswith(b"\n") else None


def die_with_parent():
    """In the child: killed when the test is, even when CTest ends it on a timeout."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Session:
    """The processes of one run, stopped in the reverse order of their start."""

    def __init__(self, folder):
        self.folder = folder
        self.processes = []

    def start(self, name, args, env, **kwargs):
        log = open(os.path.join(self.folder, name + ".log"), "wb")
        kwargs.setdefault("stdout", log)
        try:
            process = subprocess.Popen(args, env=env, stderr=log, preexec_fn=die_with_parent, **kwargs)
        except OSError as error:
            log.close()
            raise Skip(f"cannot start {args[0]}: {error}")
        self.processes.append((name, process, log))
        return process

    def stop(self):
        for name, process, log in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
            log.close()
        self.processes.clear()


def start_buses(session, base_env):
    """Xvfb, a private session bus and the accessibility bus on it; the environment that reaches them."""
    for tool in ("Xvfb", "openbox", "xdotool"):
        if not shutil.which(tool):
            raise Failure(f"{tool} is not installed (scripts/install-deps installs it)")
    if not shutil.which("dbus-daemon"):
        raise Skip("dbus-daemon is not installed, so no session bus can start (Debian package dbus)")
    if not os.access(LAUNCHER, os.X_OK):
        raise Skip(f"{LAUNCHER} is missing (Debian package at-spi2-core)")

    xvfb = session.start("xvfb", ["Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                                  "-noreset"], base_env, stdout=subprocess.PIPE)
    display = first_line(xvfb, STEP_TIMEOUT)
    if not display:
        raise Failure(f"Xvfb did not start; see {session.folder}/xvfb.log")

    # A bus that knows no service of this machine's: nothing answers in place of the test's own.
    config = os.path.join(session.folder, "session-bus.conf")
    with open(config, "w") as out:
        out.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={session.folder}/session-bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
    bus = session.start("session-bus", ["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                        base_env, stdout=subprocess.PIPE)
    address = first_line(bus, STEP_TIMEOUT)
    if not address:
        raise Skip("the private session bus did not start")

    env = dict(base_env, DISPLAY=":" + display, DBUS_SESSION_BUS_ADDRESS=address)
    # A window manager gives the window the keyboard, as a desktop does. It must manage the screen
    # before the program maps its window: a window found already mapped is taken over, not focused.
    session.start("openbox", ["openbox", "--sm-disable"], env)
    deadline = time.monotonic() + STEP_TIMEOUT
    while not window_manager_running(env):
        if time.monotonic() > deadline:
            raise Failure(f"openbox did not take over the screen within {STEP_TIMEOUT} s; see {session.folder}/openbox.log")
        time.sleep(0.1)
    session.start("at-spi-bus-launcher", [LAUNCHER, "--launch-immediately"], env)
    a11y_address = None
    deadline = time.monotonic() + STEP_TIMEOUT
    while not a11y_address and time.monotonic() < deadline:
        reply = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env, capture_output=True,
                               text=True, timeout=STEP_TIMEOUT)
        if reply.returncode == 0 and reply.stdout.strip():
            a11y_address = reply.stdout.strip()
        else:
            time.sleep(0.2)
    if not a11y_address:
        raise Skip("the accessibility bus did not start (at-spi-bus-launcher gave no address)")
    env["AT_SPI_BUS_ADDRESS"] = a11y_address
    return env


def window_manager_running(env):
    reply = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                           text=True, timeout=STEP_TIMEOUT)
    return reply.returncode == 0 and "window id" in reply.stdout


def active_window_name(env):
    reply = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=env, capture_output=True,
                           text=True, timeout=STEP_TIMEOUT)
    return reply.stdout.strip() if reply.returncode == 0 else None


def wait_for(what, find, pump):
    deadline = time.monotonic() + STEP_TIMEOUT
    while time.monotonic() < deadline:
        pump()
        found = find()
        if found:
            return found
        time.sleep(0.1)
    raise Failure(f"not seen within {STEP_TIMEOUT} s: {what}")


def run(program, out_dir):
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    folder = tempfile.mkdtemp(prefix="run-", dir=out_dir)
    # Short: the program's socket lies in it, and a socket's whole path must fit in its address
    # (108 bytes); under a build folder it may not, and the program then says so in a box.
    runtime = tempfile.mkdtemp(prefix="tarnwick-reader-")
    data = os.path.join(folder, "data")
    os.makedirs(data)
    with open(os.path.join(data, "projects.json"), "w", encoding="utf-8") as out:
        json.dump(seed_projects(), out, ensure_ascii=False, indent=2)

    base_env = {name: os.environ[name] for name in ("PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS")
                if name in os.environ}
    base_env.update(LANG="C.UTF-8", XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(folder, "config"),
                    XDG_STATE_HOME=os.path.join(folder, "state"), XDG_DATA_HOME=os.path.join(folder, "share"))
    session = Session(folder)
    try:
        env = start_buses(session, base_env)
        # The reader talks to the buses of this run only.
        os.environ.update({name: env[name] for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")})
        try:
            import pyatspi
            from gi.repository import GLib
        except ImportError as error:
            raise Failure(f"pyatspi cannot be loaded ({error}); scripts/install-deps installs python3-pyatspi")

        context = GLib.MainContext.default()

        def pump():
            while context.pending():
                context.iteration(False)

        checked_events = []

        def on_checked(event):
            checked_events.append((event.source_name if hasattr(event, "source_name") else "", event.detail1))

        pyatspi.Registry.registerEventListener(on_checked, "object:state-changed:checked")

        # The program finds the accessibility bus as a desktop's program does, through the session bus.
        app_env = {name: value for name, value in env.items() if name != "AT_SPI_BUS_ADDRESS"}
        app_env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        app_process = session.start("tarnwick", [program, "--data", data], app_env)

        def application():
            if app_process.poll() is not None:
                raise Failure(f"tarnwick ended early (exit code {app_process.returncode}); see {folder}/tarnwick.log")
            desktop = pyatspi.Registry.getDesktop(0)
            seen.clear()
            for index in range(desktop.childCount):
                child = desktop.getChildAtIndex(index)
                seen.append(child.name if child is not None else None)
                if child is not None and child.name.lower() == "tarnwick":
                    return child
            return None

        seen = []
        try:
            app = wait_for("Tarnwick on the accessibility bus", application, pump)
        except Failure as problem:
            raise Failure(f"{problem}; the applications there: {seen}")

        def find(role, name, showing=True):
            def look():
                for node in walk(app):
                    if node.getRole() == role and node.name == name and (
                            not showing or node.getState().contains(pyatspi.STATE_SHOWING)):
                        return node
                return None
            return look

        card = wait_for(f"the list item 「{MATTER}，任务进度 0/2」",
                        find(pyatspi.ROLE_LIST_ITEM, f"{MATTER}，任务进度 0/2"), pump)
        say(f"list item: {card.name!r} — {card.description!r}")
        if "人员: 1" not in card.description:
            raise Failure(f"the card's description should count its lists: {card.description!r}")
        search = wait_for("the search field", find(pyatspi.ROLE_TEXT, "搜索待办事情"), pump)
        say(f"search field: {search.name!r}")

        do_action(card, "press")
        overdue = wait_for(f"the check box 「{OVERDUE_TASK}」", find(pyatspi.ROLE_CHECK_BOX, OVERDUE_TASK), pump)
        task = wait_for(f"the check box 「{OPEN_TASK}」", find(pyatspi.ROLE_CHECK_BOX, OPEN_TASK), pump)
        say(f"task cards: {overdue.name!r}, {task.name!r}")
        if task.getState().contains(pyatspi.STATE_CHECKED):
            raise Failure("the open task reads as ticked before the tick")
        tie = wait_for("the tie 「取消关联「小王」」", find(pyatspi.ROLE_PUSH_BUTTON, "取消关联「小王」"), pump)
        say(f"tie: {tie.name!r}")

        do_action(task, "toggle")
        wait_for("the tick's state-changed event", lambda: any(detail == 1 for _, detail in checked_events), pump)
        wait_for("the task card's checked state", lambda: task.getState().contains(pyatspi.STATE_CHECKED), pump)
        say(f"ticked: {task.name!r} now reads as checked")

        # Then as a reader's user does it: the reader puts the focus on the card, the user presses Space.
        # Both need the window to hold the keyboard; a widget of an inactive window never has the focus.
        try:
            wait_for("the Tarnwick window active", lambda: active_window_name(env) == "Tarnwick", pump)
        except Failure as problem:
            raise Failure(f"{problem}; the active window: {active_window_name(env)!r}")
        task.queryComponent().grabFocus()
        try:
            wait_for("the focus on the task card", lambda: task.getState().contains(pyatspi.STATE_FOCUSED), pump)
        except Failure as problem:
            focused = [node.name for node in walk(app) if node.getState().contains(pyatspi.STATE_FOCUSED)]
            raise Failure(f"{problem}; focused instead: {focused}; the active window: {active_window_name(env)!r}")
        subprocess.run(["xdotool", "key", "space"], env=env, check=True, timeout=STEP_TIMEOUT)
        wait_for("the task card unticked by Space", lambda: not task.getState().contains(pyatspi.STATE_CHECKED), pump)
        say(f"Space on the focused card: {task.name!r} reads as unchecked")
        pyatspi.Registry.deregisterEventListener(on_checked, "object:state-changed:checked")
        return 0
    finally:
        session.stop()
        shutil.rmtree(runtime, ignore_errors=True)


def walk(node, depth=0):
    """Every node under `node`, depth first, as far as a window's controls go."""
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def do_action(node, wanted):
    action = node.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    for index, name in enumerate(names):
        if name.lower() == wanted:
            action.doAction(index)
            return
    raise Failure(f"{node.name!r} offers no {wanted} action, only {names}")


def main():
    if len(sys.argv) != 3:
        say("usage: screen_reader.py <tarnwick> <output folder>")
        return 1
    try:
        result = run(sys.argv[1], sys.argv[2])
        say("PASS: read over AT-SPI as a screen reader reads it")
        return result
    except Skip as reason:
        say(f"SKIP: {reason}")
        return SKIP
    except Failure as problem:
        say(f"FAIL: {problem}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
