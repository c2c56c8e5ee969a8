"""The window and path commands of test_page_services.sh: what the application's own page posts
to the program in each of its two runs, and what must come back.

  page_services.py messages RUN FILE        writes the messages file for FAKE_WEBVIEW2_MESSAGES
  page_services.py count RUN                how many answers the run's calls get
  page_services.py before RUN GATE          how many calls the run makes before it waits for
                                            the file GATE (an Until)
  page_services.py title                    the title the login run gives the window
  page_services.py check RUN LOG FACTS      checks the program's answers in the engine's log
                                            ("engine: " lines) against FACTS, a JSON object of
                                            what X and the Wine prefix say; one "ok"/"not ok"
                                            line per case

RUN is "login" (the window as the program first shows it: 600 x 430, centred, neither
resizable nor maximizable; the page waits at each Until while the test gives the focus to the
window, then to another), "game" (after the game page: maximized and resizable) or "tray" (a
page's tray icon made, hidden, shown and removed; the page waits at each Until for the test to
look at the notification area).

A case is (command, args, expected): expected is the value the call resolves with, an Error
whose text it is rejected with, or a Check: a predicate of the value, the facts and the values of
the run's earlier cases by their "as" name.
"""
import json
import os
import re
import sys
from dataclasses import dataclass
from typing import Any, Callable

from page_messages import message_line, posts

OWN = "https://velmoria.localhost/index.html"
FRAME = "0123456789abcdef" * 2
NEW_TITLE = "Velmoria – 测试 ✓ \"quoted\""
# How far Wine's idea of the frame may be from openbox's, in pixels.
FRAME_SLACK = 2


@dataclass
class Error:
    text: str


@dataclass
class Check:
    what: str
    holds: Callable[[Any, dict, dict], bool]
    as_: str = ""


def invalid(command, key, reason):
    return Error(f"invalid args `{key}` for command `{command}`: {reason}")


@dataclass
class Wait:
    """The page waits before its next call: the window manager answers a change late, and Wine
    takes its answer as a change of the window."""
    ms: int


@dataclass
class Until:
    """The page waits before its next call until the test has made this file, beside the
    messages file."""
    name: str


def near(a, b, slack=FRAME_SLACK):
    return abs(a - b) <= slack


# --- The window ------------------------------------------------------------------------------

def client(facts):
    return facts["client"]  # [x, y, width, height] of the client area, from xwininfo


def frame(facts):
    """[x, y, width, height] of the outer frame: the client area and _NET_FRAME_EXTENTS."""
    x, y, w, h = client(facts)
    left, right, top, bottom = facts["extents"]
    return [x - left, y - top, w + left + right, h + top + bottom]


def is_screen_monitor(monitor, facts):
    width, height = facts["screen"]
    work = monitor["work_area"]
    return (re.fullmatch(r"\\\\\.\\DISPLAY\d+", monitor["name"] or "") is not None
            and monitor["position"] == {"x": 0, "y": 0}
            and monitor["size"] == {"width": width, "height": height}
            and monitor["scale_factor"] == 1
            and work["position"]["x"] >= 0 and work["position"]["y"] >= 0
            and work["position"]["x"] + work["size"]["width"] <= width
            and work["position"]["y"] + work["size"]["height"] <= height
            and work["size"]["width"] > 0 and work["size"]["height"] > 0)


def the_monitor(value, facts, seen):
    return value == seen["monitors"][0]


def restored(value, facts, seen):
    """Back from maximized: smaller than maximized, and the same size each time."""
    maximized = seen["maximized outer"]
    return (value["width"] < maximized["width"] and value["height"] < maximized["height"]
            and value == seen.get("restored", value))


LOGIN = [
    ("title", None, "Velmoria"),
    ("title", {"label": "main"}, "Velmoria"),
    ("title", {"label": "nope"}, Error('no window labelled "nope"')),
    ("is_visible", {"label": ""}, Error('no window labelled ""')),
    ("title", {"label": 5}, invalid("window:title", "label", "expected a string, got number")),
    ("theme", None, "dark"),
    ("scale_factor", None, 1),
    ("inner_size", None, {"width": 600, "height": 430}),
    ("inner_position", None, Check(
        "the client area's top left corner, as X has it",
        lambda v, f, s: v == {"x": client(f)[0], "y": client(f)[1]})),
    ("outer_position", None, Check(
        "the frame's top left corner, as X has it",
        lambda v, f, s: near(v["x"], frame(f)[0]) and near(v["y"], frame(f)[1]),
        "outer position")),
    ("outer_size", None, Check(
        "the frame's size, as X has it (within the slack on each side), and with the outer "
        "position the frame the program centred on the screen",
        lambda v, f, s: (near(v["width"], frame(f)[2], 2 * FRAME_SLACK)
                         and near(v["height"], frame(f)[3], 2 * FRAME_SLACK)
                         and near(2 * s["outer position"]["x"] + v["width"], f["screen"][0], 1)
                         and near(2 * s["outer position"]["y"] + v["height"], f["screen"][1], 1)))),
    ("cursor_position", None, Check(
        "where xdotool put the pointer",
        lambda v, f, s: v == {"x": f["pointer"][0], "y": f["pointer"][1]})),
    ("monitors", None, Check(
        "one monitor, the Xvfb screen",
        lambda v, f, s: len(v) == 1 and is_screen_monitor(v[0], f), "monitors")),
    ("current_monitor", None, Check("the screen's monitor", the_monitor)),
    ("primary_monitor", None, Check("the screen's monitor", the_monitor)),
    ("monitor_at_point", {"x": 0, "y": 0}, Check("the screen's monitor", the_monitor)),
    ("monitor_at_point", {"x": 1279.9, "y": 1023.5}, Check("the screen's monitor", the_monitor)),
    ("monitor_at_point", {"x": 1280, "y": 0}, None),
    ("monitor_at_point", {"x": 0, "y": 1024}, None),
    ("monitor_at_point", {"x": -0.5, "y": 10}, None),
    ("monitor_at_point", {"x": 1e300, "y": -1e300}, None),
    ("monitor_at_point", {"y": 1},
     invalid("window:monitor_at_point", "x", "missing required key x")),
    ("monitor_at_point", {"x": 1, "y": "1"},
     invalid("window:monitor_at_point", "y", "expected a number, got string")),
    ("is_closable", None, True),
    ("is_decorated", None, True),
    # The window manager hands the focus to Wine's notification area once it shows, so the test
    # puts it where it wants it, and waits for Wine to agree, before each question.
    Until("window-in-front.gate"),
    ("is_focused", None, True),
    Until("other-in-front.gate"),
    ("is_focused", None, False),
    ("is_fullscreen", None, False),
    ("is_maximizable", None, False),
    ("is_maximized", None, False),
    ("is_minimizable", None, True),
    ("is_minimized", None, False),
    ("is_resizable", None, False),
    ("is_visible", None, Check("whether X shows the window", lambda v, f, s: v is True and f["mapped"])),
    ("toggle_maximize", None, Error("the window may not be maximized")),
    ("is_maximized", None, False),
    ("inner_size", None, {"width": 600, "height": 430}),
    ("set_title", {}, invalid("window:set_title", "title", "missing required key title")),
    ("set_title", {"title": ["x"]}, invalid("window:set_title", "title", "expected a string, got array")),
    ("set_title", {"title": NEW_TITLE}, None),
    ("title", None, NEW_TITLE),
]

# After the game page the program maximizes the window; the calls wait for that.
GAME = [
    Wait(6000),
    ("monitors", None, Check("one monitor", lambda v, f, s: len(v) == 1, "monitors")),
    ("is_maximizable", None, True),
    ("is_resizable", None, True),
    ("is_maximized", None, True),
    ("outer_size", None, Check(
        "at least the work area",
        lambda v, f, s: (v["width"] >= s["monitors"][0]["work_area"]["size"]["width"]
                         and v["height"] >= s["monitors"][0]["work_area"]["size"]["height"]),
        "maximized outer")),
    ("toggle_maximize", None, None),
    ("is_maximized", None, False),
    Wait(1500),
    ("inner_size", None, Check("back to its size before", restored, "restored")),
    ("toggle_maximize", None, None),
    ("is_maximized", None, True),
    Wait(1500),
    ("outer_size", None, Check("maximized again", lambda v, f, s: v == s["maximized outer"])),
    ("toggle_maximize", {"label": "main"}, None),
    ("is_maximized", None, False),
    Wait(1500),
    ("inner_size", None, Check(
        "back to that size again, as X has the client area in the end",
        lambda v, f, s: restored(v, f, s) and [v["width"], v["height"]] == client(f)[2:])),
    ("is_visible", None, True),
    ("is_minimized", None, False),
    ("is_decorated", None, True),
]


# --- Paths -----------------------------------------------------------------------------------

def cwd(facts):
    """The program's current directory: the test's, on Wine's drive Z:."""
    return "Z:" + facts["cwd"].replace("/", "\\")


def home(facts):
    return "C:\\users\\" + facts["user"]


def in_prefix(facts, path):
    """The host path of a path on drive C: of the Wine prefix."""
    assert path[:3].upper() == "C:\\"
    return os.path.join(facts["prefix"], "drive_c", *path[3:].split("\\"))


def directory(expected, must_exist=True):
    def holds(value, facts, seen):
        want = expected(facts)
        return value == want and (not must_exist or os.path.isdir(in_prefix(facts, value)))
    return Check(f"a folder of the prefix{'' if must_exist else ' (not made yet)'}", holds)


def roaming(f):
    return home(f) + "\\AppData\\Roaming"


def local(f):
    return home(f) + "\\AppData\\Local"


LONG_NAME = "n" * 40000
DEEP = "C:\\" + "\\".join(["d"] * 5000) + "\\" + "\\".join([".."] * 5001) + "\\end"

PATH_CASES = [
    ("normalize", {"path": "C:\\a\\b\\..\\c"}, "C:\\a\\c"),
    ("normalize", {"path": "C:/a//b/./c/"}, "C:\\a\\b\\c"),
    ("normalize", {"path": "c:\\..\\..\\Windows\\.\\"}, "c:\\Windows"),
    ("normalize", {"path": "..\\a\\..\\..\\b"}, "..\\..\\b"),
    ("normalize", {"path": "a\\.."}, "."),
    ("normalize", {"path": ""}, "."),
    ("normalize", {"path": "C:"}, "C:"),
    ("normalize", {"path": "C:..\\x\\.."}, "C:.."),
    ("normalize", {"path": "\\\\server\\share\\a\\..\\..\\..\\b"}, "\\\\server\\share\\b"),
    ("normalize", {"path": "//server/share"}, "\\\\server\\share\\"),
    ("normalize", {"path": "\\\\server"}, "\\server"),
    ("normalize", {"path": "\\/\\a/\\b"}, "\\a\\b"),
    ("normalize", {"path": "\\\\?\\C:\\a\\..\\b"}, "\\\\?\\C:\\b"),
    ("normalize", {"path": "Dir/SUB\\file.TXT"}, "Dir\\SUB\\file.TXT"),
    ("normalize", {"path": DEEP}, "C:\\end"),
    ("normalize", {"path": "C:\\" + LONG_NAME + "\\"}, "C:\\" + LONG_NAME),
    ("normalize", {"path": 7}, invalid("path:normalize", "path", "expected a string, got number")),
    ("join", {"paths": ["C:\\a", "b/c", "..", "d"]}, "C:\\a\\b\\d"),
    ("join", {"paths": ["a", "", "b"]}, "a\\b"),
    ("join", {"paths": []}, "."),
    ("join", {"paths": ["C:", "x"]}, "C:\\x"),
    ("join", {"paths": ["\\", "server", "share"]}, "\\server\\share"),
    ("join", {"paths": ["\\\\srv\\share", "..", "x"]}, "\\\\srv\\share\\x"),
    ("join", {"paths": ["..", "..", "x"]}, "..\\..\\x"),
    ("join", {"paths": "C:\\a"}, invalid("path:join", "paths", "expected an array of strings, got string")),
    ("join", {"paths": ["a", 1]}, invalid("path:join", "paths", "expected an array of strings")),
    ("resolve", {"paths": ["C:\\a", "b", "..\\c"]}, "C:\\a\\c"),
    ("resolve", {"paths": ["C:\\a", "D:\\b", "c"]}, "D:\\b\\c"),
    ("resolve", {"paths": ["C:\\a", "\\\\srv\\share\\x"]}, "\\\\srv\\share\\x"),
    ("resolve", {"paths": ["C:\\a", "\\b"]}, "C:\\b"),
    # The drive is named as the last path names it.
    ("resolve", {"paths": ["D:\\a", "c:\\x", "d:rel"]}, "d:\\a\\rel"),
    # No current directory was ever set on drive D:, so its own is its root.
    ("resolve", {"paths": ["C:\\a", "D:rel"]}, "D:\\rel"),
    ("resolve", {"paths": ["rel", ".\\x"]}, Check("under the current directory",
                                                  lambda v, f, s: v == cwd(f) + "\\rel\\x")),
    ("resolve", {"paths": []}, Check("the current directory", lambda v, f, s: v == cwd(f))),
    ("resolve", {"paths": ["\\top"]}, Check("the root of the current directory's drive",
                                            lambda v, f, s: v == "Z:\\top")),
    # The drive keeps the case it was named in.
    ("resolve", {"paths": ["z:sub"]}, Check("under the current directory, on its drive",
                                            lambda v, f, s: v == "z" + cwd(f)[1:] + "\\sub")),
    ("dir_name", {"path": "C:\\a\\b"}, "C:\\a"),
    ("dir_name", {"path": "C:\\a"}, "C:\\"),
    ("dir_name", {"path": "C:\\"}, "C:\\"),
    ("dir_name", {"path": "C:a"}, "C:"),
    ("dir_name", {"path": "C:/x//y//"}, "C:/x"),
    ("dir_name", {"path": "\\\\srv\\share\\x"}, "\\\\srv\\share\\"),
    ("dir_name", {"path": "\\\\srv\\share"}, "\\\\srv\\share"),
    ("dir_name", {"path": "/a"}, "/"),
    ("dir_name", {"path": "a"}, "."),
    ("dir_name", {"path": ""}, "."),
    ("base_name", {"path": "C:\\a\\b.txt"}, "b.txt"),
    ("base_name", {"path": "C:\\a\\b.txt", "ext": ".txt"}, "b"),
    ("base_name", {"path": "C:\\a\\b.txt", "ext": ".TXT"}, "b.txt"),
    ("base_name", {"path": "C:/a/dir//"}, "dir"),
    ("base_name", {"path": ".txt", "ext": ".txt"}, ".txt"),
    ("base_name", {"path": "C:\\"}, "C:\\"),
    ("base_name", {"path": "C:"}, ""),
    ("base_name", {"path": ""}, ""),
    ("base_name", {"path": "C:\\" + LONG_NAME}, LONG_NAME),
    ("base_name", {"path": "a", "ext": 1}, invalid("path:base_name", "ext", "expected a string, got number")),
    ("extension", {"path": "C:\\a\\b.tar.gz"}, "gz"),
    ("extension", {"path": "C:\\a.d\\b"}, ""),
    ("extension", {"path": "C:\\a\\b.TXT\\"}, "TXT"),
    ("extension", {"path": ".profile"}, ""),
    ("extension", {"path": "name."}, ""),
    ("extension", {"path": "\\\\srv\\share.x"}, ""),
    ("is_absolute", {"path": "C:\\a"}, True),
    ("is_absolute", {"path": "c:/a"}, True),
    ("is_absolute", {"path": "C:a"}, False),
    ("is_absolute", {"path": "\\a"}, True),
    ("is_absolute", {"path": "/a"}, True),
    ("is_absolute", {"path": "\\\\srv\\share"}, True),
    ("is_absolute", {"path": "1:\\a"}, False),
    ("is_absolute", {"path": "a\\b"}, False),
    ("is_absolute", {"path": ""}, False),
    ("is_absolute", {}, invalid("path:is_absolute", "path", "missing required key path")),
    ("resolve_directory", {"directory": "home"}, directory(home)),
    ("resolve_directory", {"directory": "config"}, directory(roaming)),
    ("resolve_directory", {"directory": "data"}, directory(roaming)),
    ("resolve_directory", {"directory": "local_data"}, directory(local)),
    ("resolve_directory", {"directory": "cache"}, directory(local)),
    # Wine's TEMP is the profile's Temp, Windows' the local application data's.
    ("resolve_directory", {"directory": "temp"}, Check(
        "the user's temporary folder",
        lambda v, f, s: (re.fullmatch(re.escape(home(f)) + r"\\(AppData\\Local\\)?Temp", v)
                         is not None and os.path.isdir(in_prefix(f, v))))),
    ("resolve_directory", {"directory": "desktop"}, directory(lambda f: home(f) + "\\Desktop")),
    ("resolve_directory", {"directory": "document"}, directory(lambda f: home(f) + "\\Documents")),
    ("resolve_directory", {"directory": "download"}, directory(lambda f: home(f) + "\\Downloads")),
    ("resolve_directory", {"directory": "audio"}, directory(lambda f: home(f) + "\\Music")),
    ("resolve_directory", {"directory": "picture"}, directory(lambda f: home(f) + "\\Pictures")),
    ("resolve_directory", {"directory": "video"}, directory(lambda f: home(f) + "\\Videos")),
    ("resolve_directory", {"directory": "public"}, directory(lambda f: "C:\\users\\Public")),
    ("resolve_directory", {"directory": "template"},
     directory(lambda f: roaming(f) + "\\Microsoft\\Windows\\Templates")),
    ("resolve_directory", {"directory": "app_config"},
     directory(lambda f: roaming(f) + "\\" + f["identifier"], must_exist=False)),
    ("resolve_directory", {"directory": "app_data", "path": "saves/slot 1.dat"},
     directory(lambda f: roaming(f) + "\\" + f["identifier"] + "\\saves\\slot 1.dat", False)),
    ("resolve_directory", {"directory": "app_local_data"},
     directory(lambda f: local(f) + "\\" + f["identifier"], False)),
    ("resolve_directory", {"directory": "app_cache", "path": ""},
     directory(lambda f: local(f) + "\\" + f["identifier"], False)),
    ("resolve_directory", {"directory": "app_log"},
     directory(lambda f: local(f) + "\\" + f["identifier"] + "\\logs", False)),
    # ".." would lead out of the folder, as on Linux.
    ("resolve_directory", {"directory": "app_data", "path": "saves\\..\\..\\x"},
     invalid("path:resolve_directory", "path", 'the path may not contain ".."')),
    ("resolve_directory", {"directory": "runtime"},
     invalid("path:resolve_directory", "directory", 'no directory called "runtime" on this system')),
    ("resolve_directory", {"directory": "Home"},
     invalid("path:resolve_directory", "directory", 'no directory called "Home" on this system')),
    ("resolve_directory", {"path": "x"},
     invalid("path:resolve_directory", "directory", "missing required key directory")),
] + [
    ("resolve_directory", {"directory": "app_data", "path": path},
     invalid("path:resolve_directory", "path", "expected a path relative to the directory"))
    for path in ["C:\\Windows", "C:x", "\\x", "/x", "\\\\srv\\share\\x"]
]

# --- Images ----------------------------------------------------------------------------------

def png(width, height, rgba):
    """A PNG of 8-bit RGBA pixels, rows from the top."""
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def ico(image, width, height):
    """An icon file holding one PNG image."""
    import struct
    return (struct.pack("<HHH", 0, 1, 1)
            + struct.pack("<BBBBHHII", width, height, 0, 0, 1, 32, len(image), 22) + image)


def b64(data):
    import base64
    return base64.b64encode(data).decode()


PIXELS = bytes([255, 0, 0, 255, 0, 0, 255, 128])
ENCODED = png(2, 1, PIXELS)
JPEG = ("/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQDQ4R"
        "DgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/2wBDAQMEBAUEBQkFBQkUDQsNFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQU"
        "FBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBT/wAARCAACAAMDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAA"
        "B//EABQQAQAAAAAAAAAAAAAAAAAAAAD/xAAVAQEBAAAAAAAAAAAAAAAAAAAHCP/EABQRAQAAAAAAAAAAAAAAAAAA"
        "AAD/2gAMAwEAAhEDEQA/AC9UAkf/2Q==")
# Each image is the next resource of the run: handles count from 1.
IMAGE_CASES = [
    ("from_pixels", {"width": 2, "height": 1, "rgba": b64(PIXELS), "frame": FRAME}, 1),
    ("pixels", {"rid": 1}, b64(PIXELS)),
    ("from_encoded", {"bytes": b64(ENCODED), "frame": FRAME}, 2),
    # Images are decoded off the UI thread: a page uses a handle once it has it.
    Wait(1000),
    ("size", {"rid": 2}, {"width": 2, "height": 1}),
    ("pixels", {"rid": 2}, b64(PIXELS)),
    ("from_encoded", {"bytes": b64(ico(ENCODED, 2, 1)), "frame": FRAME}, 3),
    Wait(1000),
    ("pixels", {"rid": 3}, b64(PIXELS)),
    # Only PNG, JPEG and ICO files, told by their signature; the size from the header, before
    # the system's decoder sees them.
    ("from_encoded", {"bytes": b64(b"BM" + bytes(60)), "frame": FRAME},
     Error("the image is not a PNG, JPEG or ICO file")),
    ("from_encoded", {"bytes": b64(b"GIF89a\x01\x00\x01\x00\x00\x00\x00;"), "frame": FRAME},
     Error("the image is not a PNG, JPEG or ICO file")),
    ("from_encoded", {"bytes": b64(b"II*\x00\x08\x00\x00\x00"), "frame": FRAME},
     Error("the image is not a PNG, JPEG or ICO file")),
    ("from_encoded", {"bytes": b64(png(16385, 1, bytes(16385 * 4))), "frame": FRAME},
     Error("the image is too large: at most 16384 pixels a side and 16777216 pixels in all")),
    ("from_file", {"path": "C:\\windows\\win.ini", "frame": FRAME},
     invalid("image:from_file", "path", "a page may read only a file the player chose in a file "
             "dialog, or one in the application's data folder")),
    ("size", {"rid": 9}, Error("no image with id 9")),
    # A JPEG of 3 x 2 pixels, decoded by the system's decoder (lossy: its size is what is sure).
    ("from_encoded", {"bytes": JPEG, "frame": FRAME}, 4),
    Wait(1000),
    ("size", {"rid": 4}, {"width": 3, "height": 2}),
]


# The page's icon is the run's second resource, after its image.
TRAY_CASES = [
    ("image:from_pixels", {"width": 2, "height": 1, "rgba": b64(PIXELS), "frame": FRAME}, 1),
    ("tray:create", {"id": "chat", "icon": 1, "tooltip": "两条新消息", "frame": FRAME},
     {"rid": 2, "id": "chat"}),
    ("tray:find", {"id": "chat"}, 2),
    Until("made.gate"),
    ("tray:set_visible", {"rid": 2, "visible": False}, None),
    Until("hidden.gate"),
    ("tray:set_visible", {"rid": 2, "visible": True}, None),
    ("tray:set_tooltip", {"rid": 2, "tooltip": "quiet"}, None),
    Until("shown.gate"),
    ("tray:remove", {"id": "chat"}, True),
    ("tray:set_title", {"rid": 2, "title": "x"}, Error("no tray icon with id 2")),
]


# Texts over their command's limit are refused before anything is shown: no box comes up.
LIMIT_CASES = [
    ("dialog:message", {"message": "x" * 4097},
     invalid("dialog:message", "message", "longer than 4096 bytes")),
    ("dialog:confirm", {"message": "m", "title": "t" * 257},
     invalid("dialog:confirm", "title", "longer than 256 bytes")),
    ("dialog:ask", {"message": "m", "yes_label": "y" * 65},
     invalid("dialog:ask", "yes_label", "longer than 64 bytes")),
    ("window:set_title", {"title": "t" * 1025},
     invalid("window:set_title", "title", "longer than 1024 bytes")),
    ("notification:show", {"title": "t", "body": "b" * 4097},
     invalid("notification:show", "body", "longer than 4096 bytes")),
]


def commands(service, cases):
    return [case if isinstance(case, (Wait, Until)) else (f"{service}:{case[0]}", *case[1:])
            for case in cases]


RUNS = {
    "login": commands("window", LOGIN) + commands("path", PATH_CASES)
             + commands("image", IMAGE_CASES) + LIMIT_CASES,
    "game": commands("window", GAME),
    "tray": TRAY_CASES,
}


def calls(run):
    """The run's calls with their sequence numbers."""
    return enumerate((case for case in RUNS[run] if not isinstance(case, (Wait, Until))),
                     start=1)


def calls_before(run, gate):
    """How many calls the run makes before it waits for GATE."""
    count = 0
    for case in RUNS[run]:
        if isinstance(case, Until) and case.name == gate:
            return count
        count += not isinstance(case, (Wait, Until))
    raise KeyError(gate)


# --- Messages and answers --------------------------------------------------------------------

def write_messages(run, path):
    sequence = 0
    with open(path, "w", encoding="utf-8") as out:
        for case in RUNS[run]:
            if isinstance(case, Wait):
                out.write(f"wait {case.ms}\n")
                continue
            if isinstance(case, Until):
                out.write(f"until {os.path.join(os.path.dirname(os.path.abspath(path)), case.name)}\n")
                continue
            sequence += 1
            command, args, _ = case
            call = {"id": sequence, "cmd": command}
            if args is not None:
                call["args"] = args
            out.write(message_line(OWN, FRAME, sequence, "invoke",
                                   json.dumps(call, ensure_ascii=False)))


def answers(log_path):
    found = {}
    for post in posts(log_path):
        found.setdefault(post.get("sequence"), []).append(post)
    return found


def short(value, limit=200):
    text = json.dumps(value, ensure_ascii=False)
    return text if len(text) <= limit else text[:limit] + f"... ({len(text)} chars)"


def judge(reply, sequence, expected, facts, seen):
    """Whether the reply is the one expected, and what was expected."""
    if isinstance(expected, Error):
        return reply == {"id": sequence, "error": expected.text}, f"error {short(expected.text)}"
    if isinstance(expected, Check):
        if set(reply) != {"id", "ok"} or reply["id"] != sequence:
            return False, expected.what
        if expected.as_:
            seen[expected.as_] = reply["ok"]
        try:
            return bool(expected.holds(reply["ok"], facts, seen)), expected.what
        except (KeyError, TypeError, IndexError):
            return False, expected.what
    # 1 == True in Python: a boolean must come back as one, and only a boolean.
    same_kind = isinstance(reply.get("ok"), bool) == isinstance(expected, bool)
    return reply == {"id": sequence, "ok": expected} and same_kind, short(expected)


def check(run, log_path, facts):
    got = answers(log_path)
    seen = {}
    failures = 0
    for sequence, (command, args, expected) in calls(run):
        posts = got.pop(sequence, [])
        label = f"{command} {short(args) if args is not None else ''}".rstrip()
        ok = False
        if len(posts) != 1 or not isinstance(posts[0].get("body"), str):
            outcome = f"one answer expected, got {short(posts)}"
        else:
            reply = json.loads(posts[0]["body"])
            outcome = f"got {short(reply)}"
            ok, description = judge(reply, sequence, expected, facts, seen)
            label += ": " + description
            if isinstance(expected, Check):
                outcome += f" with the facts {short(facts, 1000)}"
        failures += 0 if ok else 1
        print(("ok - " if ok else "not ok - ") + label + ("" if ok else f" ({outcome})"))
    if got:
        failures += 1
        print(f"not ok - nothing else is answered (got {short(got)})")
    return failures


if __name__ == "__main__":
    match sys.argv[1:]:
        case ["messages", run, path]:
            write_messages(run, path)
        case ["count", run]:
            print(sum(1 for _ in calls(run)))
        case ["before", run, gate]:
            print(calls_before(run, gate))
        case ["title"]:
            print(NEW_TITLE)
        case ["check", run, log_path, facts]:
            sys.exit(1 if check(run, log_path, json.loads(facts)) else 0)
        case _:
            sys.exit(__doc__)
