#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two machines, one set of matters: two Syncthing engines keep two data folders the same, and a
Tarnwick runs on each folder with its own XDG folders, driven by the sync driver plugin.

    sync_e2e.py <tarnwick> <plugin root> <output folder>

The engines listen on fixed ports of 127.0.0.1 only, and everything that would reach beyond it
(global and local discovery, relays, NAT traversal, usage reports, upgrade checks, crash reports)
is off in their configuration before they start; the run checks that every socket they hold is a
loopback one. Everything started goes at the end, whatever happens. Exit 0 on success, 1 on
failure, 77 (skipped) only where syncthing cannot start, saying why."""

import copy
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ET
from pathlib import Path

SKIP = 77
RUN_SECONDS = 240
FOLDER_ID = "tarnwick-data"
# Fixed, and used by no other test: GUI/REST and sync listen ports of the two engines.
PORTS = {"a": (28431, 28441), "b": (28432, 28442)}
# Never through a proxy: every request goes to 127.0.0.1.
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))
START = time.monotonic()


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def say(text):
    print(f"[{time.monotonic() - START:6.1f}s] {text}", flush=True)


def die_with_parent():
    """In the child: killed when the runner dies, even by SIGKILL (a CTest time-out)."""
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def wait_until(condition, seconds, what):
    deadline = min(time.monotonic() + seconds, START + RUN_SECONDS)
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise Failure(f"timed out waiting for {what}")


def read(path):
    try:
        return Path(path).read_bytes()
    except OSError:
        return None


def tail(path, lines=30):
    text = read(path) or b""
    return "\n".join(text.decode("utf-8", "replace").splitlines()[-lines:])


class Engine:
    """One Syncthing, its home in the run's folder, listening on 127.0.0.1 only."""

    def __init__(self, name, root, data):
        self.name = name
        self.home = root / f"syncthing-{name}"
        self.data = data
        self.gui_port, self.sync_port = PORTS[name]
        self.api_key = f"tarnwick-e2e-key-{name}"
        self.log = root / f"syncthing-{name}.log"
        self.process = None
        self.device_id = None

    def generate(self):
        try:
            made = subprocess.run(
                ["syncthing", "generate", f"--home={self.home}", "--no-default-folder", "--skip-port-probing"],
                capture_output=True, text=True, timeout=60, env=self._environment())
        except (OSError, subprocess.TimeoutExpired) as error:
            raise Skip(f"syncthing generate failed: {error}")
        for line in (made.stdout + made.stderr).splitlines():
            if "Device ID:" in line:
                self.device_id = line.split("Device ID:")[1].strip()
        if made.returncode != 0 or not self.device_id:
            raise Skip(f"syncthing generate failed ({made.returncode}): {made.stderr.strip()}")

    def configure(self, peer):
        """Before the first start: loopback only, nothing that calls out, the peer and the folder."""
        path = self.home / "config.xml"
        tree = ET.parse(path)
        config = tree.getroot()
        gui = config.find("gui")
        gui.set("tls", "false")
        gui.find("address").text = f"127.0.0.1:{self.gui_port}"
        gui.find("apikey").text = self.api_key
        options = config.find("options")

        def set_option(tag, value):
            for old in options.findall(tag):
                options.remove(old)
            ET.SubElement(options, tag).text = value

        set_option("listenAddress", f"tcp://127.0.0.1:{self.sync_port}")
        set_option("globalAnnounceEnabled", "false")
        set_option("localAnnounceEnabled", "false")
        set_option("relaysEnabled", "false")
        set_option("natEnabled", "false")
        set_option("urAccepted", "-1")
        set_option("urSeen", "3")
        set_option("autoUpgradeIntervalH", "0")
        set_option("crashReportingEnabled", "false")
        set_option("startBrowser", "false")
        set_option("announceLANAddresses", "false")
        set_option("stunKeepaliveStartS", "0")
        set_option("stunKeepaliveMinS", "0")

        device = ET.SubElement(config, "device", id=peer.device_id, name=f"peer-{peer.name}",
                               compression="metadata", introducer="false", skipIntroductionRemovals="false",
                               introducedBy="")
        ET.SubElement(device, "address").text = f"tcp://127.0.0.1:{peer.sync_port}"
        ET.SubElement(device, "paused").text = "false"
        ET.SubElement(device, "autoAcceptFolders").text = "false"

        # From the engine's own defaults for a new folder: a setting left out of the file would be
        # zero, and no conflict copy is kept with maxConflicts 0.
        folder = copy.deepcopy(config.find("defaults/folder"))
        folder.attrib.update(id=FOLDER_ID, label="Tarnwick", path=str(self.data), type="sendreceive",
                             rescanIntervalS="60", fsWatcherEnabled="true", fsWatcherDelayS="1")
        for member in folder.findall("device"):
            folder.remove(member)
        for member in (self.device_id, peer.device_id):
            ET.SubElement(folder, "device", id=member, introducedBy="")
        if folder.findtext("maxConflicts") in (None, "0"):
            raise Failure("the engine's defaults keep no conflict copies")
        config.append(folder)
        tree.write(path, encoding="unicode")
        (self.data / ".stfolder").mkdir(parents=True, exist_ok=True)

    def _environment(self):
        environment = {key: value for key, value in os.environ.items()
                       if not key.lower().endswith("_proxy") and not key.startswith("ST")}
        environment.update(HOME=str(self.home), STNODEFAULTFOLDER="1", STNOUPGRADE="1", STNORESTART="1")
        return environment

    def start(self):
        with open(self.log, "wb") as log:
            try:
                self.process = subprocess.Popen(
                    ["syncthing", "serve", f"--home={self.home}", "--no-browser", "--no-restart", "--no-upgrade",
                     "--logflags=3"],
                    stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=self._environment(),
                    start_new_session=True, preexec_fn=die_with_parent)
            except OSError as error:
                raise Skip(f"syncthing could not be started: {error}")

    def rest(self, method, path, body=None):
        import json
        request = urllib.request.Request(
            f"http://127.0.0.1:{self.gui_port}{path}", method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"X-API-Key": self.api_key, "Content-Type": "application/json"})
        with OPENER.open(request, timeout=5) as answer:
            text = answer.read()
        return json.loads(text) if text.strip() else None

    def wait_up(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Skip(f"syncthing {self.name} ended at start ({self.process.returncode}):\n{tail(self.log)}")
            try:
                if self.rest("GET", "/rest/system/ping") == {"ping": "pong"}:
                    return
            except OSError:
                pass
            time.sleep(0.3)
        raise Skip(f"syncthing {self.name} did not answer on 127.0.0.1:{self.gui_port}:\n{tail(self.log)}")

    def check_settings(self):
        """What runs is what was written: nothing reaches beyond the loopback address."""
        options = self.rest("GET", "/rest/config/options")
        expected = {"listenAddresses": [f"tcp://127.0.0.1:{self.sync_port}"], "globalAnnounceEnabled": False,
                    "localAnnounceEnabled": False, "relaysEnabled": False, "natEnabled": False,
                    "urAccepted": -1, "autoUpgradeIntervalH": 0, "crashReportingEnabled": False}
        for key, value in expected.items():
            if options.get(key) != value:
                raise Failure(f"syncthing {self.name}: {key} is {options.get(key)!r}, not {value!r}")

    def connected(self):
        connections = self.rest("GET", "/rest/system/connections")["connections"]
        return any(entry.get("connected") for entry in connections.values())

    def pause(self, paused):
        self.rest("PATCH", f"/rest/config/folders/{FOLDER_ID}", {"paused": paused})

    def paused(self):
        """The folder is paused and its runner gone (a paused folder has no state)."""
        return self.rest("GET", f"/rest/config/folders/{FOLDER_ID}")["paused"] and \
            self.rest("GET", f"/rest/db/status?folder={FOLDER_ID}").get("state") == ""


LOOPBACK_V4 = "0100007F"
LOOPBACK_V6 = {"00000000000000000000000001000000", "0000000000000000FFFF00000100007F"}


def loopback(hex_address):
    host = hex_address.split(":")[0]
    return host == LOOPBACK_V4 or host in LOOPBACK_V6


def descendants(roots):
    """The processes and all they started (an engine runs as a monitor and the engine it starts,
    in a process group of its own)."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # After the name in parentheses: state, then the parent.
        parents[int(entry.name)] = int(stat.rsplit(")", 1)[1].split()[1])
    found = set(roots)
    grown = True
    while grown:
        grown = False
        for pid, parent in parents.items():
            if parent in found and pid not in found:
                found.add(pid)
                grown = True
    return found


def check_loopback_only(engines):
    """Every socket of the engines, listening or connected, TCP or UDP, lies on 127.0.0.1 or ::1."""
    inodes = set()
    for pid in descendants({engine.process.pid for engine in engines}):
        try:
            fds = list(Path(f"/proc/{pid}/fd").iterdir())
        except OSError:
            continue
        for fd in fds:
            try:
                target = os.readlink(fd)
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
    sockets = 0
    for table in ("tcp", "tcp6", "udp", "udp6"):
        for line in Path(f"/proc/net/{table}").read_text().splitlines()[1:]:
            fields = line.split()
            local, remote, inode = fields[1], fields[2], fields[9]
            if inode not in inodes:
                continue
            sockets += 1
            if not loopback(local):
                raise Failure(f"a syncthing socket ({table}) is bound to {local}, not to the loopback address")
            if not remote.startswith(("00000000:", "0" * 32 + ":")) and not loopback(remote):
                raise Failure(f"a syncthing socket ({table}) talks to {remote}, beyond the loopback address")
    if sockets == 0:
        raise Failure("found no socket of the engines to check")
    say(f"all {sockets} sockets of the engines are on the loopback address")


class Tarnwick:
    """One program with XDG folders of its own, first on a data folder of its own (TARNWICK_DATA_DIR),
    driven through its control folder. "数据文件夹…" starts it again on another folder: the new
    process loads the driver again (from its environment) and goes on with the next step."""

    def __init__(self, name, root, program, plugins):
        self.name = name
        self.program = program
        self.home = root / f"home-{name}"
        self.data = self.home / "own"
        self.control = root / f"control-{name}"
        self.control.mkdir()
        self.log = root / f"tarnwick-{name}.log"
        self.steps = 0
        self.pids = set()
        # Short: the socket's whole path must fit in a socket address.
        self.runtime = Path(tempfile.mkdtemp(prefix=f"tarnwick-sync-{name}-"))
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY")}
        environment.update(HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / "config"),
                           XDG_DATA_HOME=str(self.home / "data"), XDG_STATE_HOME=str(self.home / "state"),
                           XDG_RUNTIME_DIR=str(self.runtime), TARNWICK_DATA_DIR=str(self.data),
                           QT_QPA_PLATFORM="offscreen", QT_PLUGIN_PATH=str(plugins),
                           QT_QPA_GENERIC_PLUGINS=f"tarnwick-sync-driver:{self.control}")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                [program], stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=environment,
                start_new_session=True, preexec_fn=die_with_parent)
        self.pids.add(self.process.pid)

    def pid(self):
        text = read(self.control / "pid")
        return int(text) if text and text.strip().isdigit() else None

    def running(self):
        pid = self.pid()
        if pid is None or pid == self.process.pid:
            return self.process.poll() is None
        return alive(pid, self.program)

    def step(self, *fields):
        self.steps += 1
        command = self.control / f"{self.steps}.cmd"
        part = self.control / f"{self.steps}.cmd.part"
        part.write_text("\t".join(fields) + "\n", encoding="utf-8")
        part.rename(command)
        done = self.control / f"{self.steps}.done"

        def answered():
            if not done.exists() and not self.running():
                raise Failure(f"Tarnwick {self.name} ended:\n{tail(self.log)}")
            return done.exists()

        wait_until(answered, 30, f"Tarnwick {self.name} to do: {' '.join(fields)}")
        answer = done.read_text(encoding="utf-8").rstrip("\n")
        if answer.startswith("FAIL"):
            raise Failure(f"Tarnwick {self.name}, {' '.join(fields)}: {answer}")
        return answer

    def choose_folder(self, how, folder):
        """"打开该文件夹" or "把数据移过去": the program ends and starts again on the folder."""
        before = self.pid()
        self.step(how, str(folder))

        def started_again():
            pid = self.pid()
            return pid is not None and pid != before and alive(pid, self.program)

        wait_until(started_again, 30, f"Tarnwick {self.name} to start again on {folder} (told: "
                                      f"{(read(self.control / 'message.txt') or b'').decode()})")
        self.pids.add(self.pid())
        self.data = folder
        self.names()  # up, with its window

    def names(self):
        return [name for name in self.step("names").split("\n") if name]

    def wait_for_names(self, *expected):
        """The list shows these matters, once the cards that a re-read replaced are gone."""
        shown = []

        def listed():
            shown[:] = self.names()
            return shown == sorted(expected)

        try:
            wait_until(listed, 20, f"Tarnwick {self.name} to show {sorted(expected)}")
        except Failure:
            raise Failure(f"Tarnwick {self.name} shows {shown}, not {sorted(expected)}")

    def file(self):
        return read(self.data / "projects.json")

    def remembered(self):
        return (read(self.home / "config" / "tarnwick" / "settings.ini") or b"").decode("utf-8")

    def check_folder_is_shared_only(self):
        """The data folder holds the data files and the engine's own entries; this machine's state
        (lock, settings, reminders) is elsewhere."""
        ours = {"projects.json", "archive.json", ".tarnwick-merged"}
        for entry in os.listdir(self.data):
            if entry not in ours and not entry.startswith((".stfolder", ".stversions", ".syncthing.")) \
                    and ".sync-conflict-" not in entry:
                raise Failure(f"the data folder of {self.name} holds {entry}")

    def notices(self):
        return (read(self.control / "notices.txt") or b"").decode("utf-8")

    def notes(self):
        return (read(self.control / "notes.txt") or b"").decode("utf-8")

    def stop(self):
        stop(self.process)
        for pid in self.pids:
            if alive(pid, self.program):
                for signal_number in (signal.SIGTERM, signal.SIGKILL):
                    os.kill(pid, signal_number)
                    deadline = time.monotonic() + 5
                    while alive(pid, self.program) and time.monotonic() < deadline:
                        time.sleep(0.1)
                    if not alive(pid, self.program):
                        break
        shutil.rmtree(self.runtime, ignore_errors=True)


def alive(pid, program):
    """The process runs (no zombie), and is that program: a number can be another's by now."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
        executable = os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return False
    return stat.rsplit(")", 1)[1].split()[0] != "Z" and Path(executable) == Path(program).resolve()


def holds(data, *names):
    return data is not None and all(name.encode("utf-8") in data for name in names)


def stop(process):
    """The process and everything it started, in its group or in groups of their own, whatever
    state they are in."""
    if process is None:
        return
    family = descendants({process.pid}) if process.poll() is None else set()
    for signal_number in (signal.SIGTERM, signal.SIGKILL):
        for pid in family:
            try:
                os.kill(pid, signal_number)
            except OSError:
                pass
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            continue
        deadline = time.monotonic() + 10
        while any(Path(f"/proc/{pid}").exists() for pid in family) and time.monotonic() < deadline:
            time.sleep(0.1)
        if not any(Path(f"/proc/{pid}").exists() for pid in family):
            return


def synced(a, b, *names):
    """Both folders hold the same projects file, with every name in it."""
    return lambda: a.file() == b.file() and holds(a.file(), *names)


def run(program, plugins, root):
    data_a, data_b = root / "data-a", root / "data-b"
    engines = [Engine("a", root, data_a), Engine("b", root, data_b)]
    programs = []
    try:
        if shutil.which("syncthing") is None:
            raise Skip("syncthing is not installed (scripts/install-deps installs it)")
        for engine in engines:
            engine.generate()
        engines[0].configure(engines[1])
        engines[1].configure(engines[0])
        for engine in engines:
            engine.start()
        for engine in engines:
            engine.wait_up()
            engine.check_settings()
        say("both engines answer, each on its own ports of 127.0.0.1")
        wait_until(lambda: all(engine.connected() for engine in engines), 60, "the engines to connect")
        check_loopback_only(engines)
        say("the engines are connected")

        a = Tarnwick("a", root, program, plugins)
        b = Tarnwick("b", root, program, plugins)
        programs = [a, b]
        for tarnwick in programs:
            tarnwick.names()  # up, with its window
        say("both programs run, each on a folder of its own")

        # The first machine's matters go into the synced folder ("把数据移过去"); the second opens
        # its copy ("打开该文件夹"). Each program starts again there, remembering the choice.
        a.step("add", "甲原有的事")
        wait_until(lambda: holds(a.file(), "甲原有的事"), 20, "the first program to save")
        own = a.file()
        a.choose_folder("move", data_a)
        if a.file() != own or read(a.home / "own" / "projects.json") != own:
            raise Failure("the moved file differs from the old one, or the old one changed")
        say("the first program moved its data into the synced folder and started again there")
        wait_until(lambda: read(data_b / "projects.json") == own, 60, "the moved data to reach the second folder")
        b.choose_folder("open", data_b)
        b.wait_for_names("甲原有的事")
        for tarnwick in programs:
            if str(tarnwick.data) not in tarnwick.remembered():
                raise Failure(f"{tarnwick.name} did not remember {tarnwick.data}:\n{tarnwick.remembered()}")
        say("the second program opened the synced folder and started again there")

        # A plain change travels: the first's new matter reaches the second's folder, and the
        # second's own change is made on it, keeping it.
        a.step("add", "甲加的事")
        wait_until(lambda: holds(a.file(), "甲加的事"), 20, "the first program to save")
        wait_until(synced(a, b, "甲加的事"), 60, "the first's change to reach the second folder")
        say("the first's change reached the second folder")
        b.step("add", "乙加的事")
        wait_until(lambda: holds(b.file(), "甲加的事", "乙加的事"), 20, "the second to save on the first's list")
        wait_until(synced(a, b, "甲原有的事", "甲加的事", "乙加的事"), 60, "the second's change to reach the first folder")
        b.wait_for_names("甲原有的事", "甲加的事", "乙加的事")
        say("the second picked the first's change up; both folders hold the same file")

        # Both change while the folder is paused: each adds a matter, and both rename the same one.
        # Resumed, the engine keeps the newer file and parks the other as a conflict copy; the
        # programs merge it: both additions stay, the newer rename wins and the conflict is told.
        for engine in engines:
            engine.pause(True)
        wait_until(lambda: all(engine.paused() for engine in engines), 30, "the folder to pause")
        say("the folder is paused on both engines")
        a.step("rename", "甲原有的事", "甲原有的事（甲改）")
        a.step("add", "甲离线加的")
        wait_until(lambda: holds(a.file(), "甲原有的事（甲改）", "甲离线加的"), 20, "the first to save offline")
        time.sleep(1.5)  # the second's file is the newer one
        b.step("rename", "甲原有的事", "甲原有的事（乙改）")
        b.step("add", "乙离线加的")
        wait_until(lambda: holds(b.file(), "甲原有的事（乙改）", "乙离线加的"), 20, "the second to save offline")
        if holds(b.file(), "甲离线加的") or holds(a.file(), "乙离线加的"):
            raise Failure("a change travelled while the folder was paused")
        say("both programs changed their folder while it was paused")
        for engine in engines:
            engine.pause(False)
        every = ("甲原有的事（乙改）", "甲加的事", "乙加的事", "甲离线加的", "乙离线加的")

        def converged():
            copies = [entry for tarnwick in programs for entry in os.listdir(tarnwick.data)
                      if ".sync-conflict-" in entry]
            return not copies and synced(a, b, *every)() and not holds(a.file(), "甲原有的事（甲改）")

        try:
            wait_until(converged, 90, "both folders to hold the same merged file, with no conflict copy left")
        except Failure:
            for tarnwick in programs:
                say(f"{tarnwick.name}: {sorted(os.listdir(tarnwick.data))}\n{(tarnwick.file() or b'').decode()}")
            raise
        merged = [entry for tarnwick in programs
                  for entry in (os.listdir(tarnwick.data / ".tarnwick-merged")
                                if (tarnwick.data / ".tarnwick-merged").is_dir() else [])]
        if not any(".sync-conflict-" in entry for entry in merged):
            raise Failure("no conflict copy was moved into .tarnwick-merged/")
        for tarnwick in programs:
            tarnwick.wait_for_names(*every)
        told = [tarnwick.name for tarnwick in programs if "已合并另一台电脑上的更改，有 1 处冲突" in tarnwick.notices()]
        if not told:
            raise Failure(f"no program told the conflict; notices: {a.notices()!r} {b.notices()!r}")
        wait_until(lambda: any("→" in tarnwick.notes() for tarnwick in programs), 20, "\"查看\" to list the conflict")
        listed = "".join(tarnwick.notes() for tarnwick in programs)
        if "甲原有的事（甲改）" not in listed or "甲原有的事（乙改）" not in listed:
            raise Failure(f"\"查看\" lists {listed!r}")
        say(f"both folders converged on one file with every change; the conflict was told by {', '.join(told)}: "
            f"{listed.splitlines()[0]}")

        for tarnwick in programs:
            tarnwick.check_folder_is_shared_only()
        check_loopback_only(engines)
        print("PASS")
        return 0
    finally:
        for tarnwick in programs:
            tarnwick.stop()
        for engine in engines:
            stop(engine.process)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    program, plugins, output = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    # A CTest time-out or a Ctrl+C still runs the clean-up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    shutil.rmtree(output, ignore_errors=True)
    output.mkdir(parents=True)
    try:
        return run(program, plugins, output)
    except Skip as reason:
        print(f"SKIP: {reason}")
        return SKIP
    except Failure as failure:
        print(f"FAIL: {failure}\nlogs in {output}")
        for log in sorted(output.glob("*.log")):
            print(f"--- {log.name}\n{tail(log, 15)}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
