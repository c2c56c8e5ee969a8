"""The page calls of test_page_menus.sh: what the stand-in engine's page posts to the program
(a menu bar, then a popup menu, then the menu bar released), what must come back and what the
player's choices must deliver.

  page_menus.py messages FILE   writes the messages file for FAKE_WEBVIEW2_MESSAGES
  page_menus.py check LOG       checks the program's answers and deliveries in the engine's log
                                ("engine: " lines), one "ok"/"not ok" line per case

The test script reads the window's menu and chooses entries in the gaps the "wait" lines leave.
"""
import base64
import json
import os
import sys

from page_messages import by_sequence, message_line, Report

OWN = "https://velmoria.localhost/index.html"
FRAME = "0123456789abcdef" * 2
GAP = 20000  # ms for the test script to read the menu and choose its entries
RED = base64.b64encode(bytes([255, 0, 0, 255] * 4)).decode()

# (sequence, command, args, expected reply), "wait MS" and "until CLICKED" (the file the test
# makes once it has clicked in the page, beside the messages); every resource's handle is the next
# number, from 1.
STEPS = [
    (1, "menu:create", {"kind": "check", "id": "mute", "text": "Mute",
                        "accelerator": "ctrl+shift+u", "frame": FRAME}, {"ok": 1}),
    (2, "menu:create", {"kind": "entry", "id": "reload", "text": "Reload & go", "frame": FRAME},
     {"ok": 2}),
    (3, "menu:create", {"kind": "separator", "frame": FRAME}, {"ok": 3}),
    (4, "image:from_pixels", {"width": 2, "height": 2, "rgba": RED, "frame": FRAME}, {"ok": 4}),
    (5, "menu:create", {"kind": "icon", "id": "logo", "text": "Logo", "icon": 4, "frame": FRAME},
     {"ok": 5}),
    (6, "menu:create", {"kind": "submenu", "text": "Game", "entries": [1, 2, 3, 5],
                        "frame": FRAME}, {"ok": 6}),
    (7, "menu:create", {"kind": "entry", "id": "help", "text": "Help", "enabled": False,
                        "frame": FRAME}, {"ok": 7}),
    (8, "menu:create", {"kind": "menu", "entries": [6, 7], "handler": 21, "frame": FRAME},
     {"ok": 8}),
    (9, "menu:install_window_menu", {"rid": 8}, {"ok": None}),
    f"wait {GAP}",
    (10, "menu:create", {"kind": "entry", "id": "first", "text": "First", "frame": FRAME},
     {"ok": 9}),
    (11, "menu:create", {"kind": "entry", "id": "second", "text": "Second", "frame": FRAME},
     {"ok": 10}),
    (12, "menu:create", {"kind": "menu", "entries": [9, 10], "handler": 22, "frame": FRAME},
     {"ok": 11}),
    # A page's popup answers the player's click in the page: the test clicks, then lets it come.
    "until CLICKED",
    (13, "menu:popup", {"rid": 11}, {"ok": None}),
    f"wait {GAP}",
    (14, "menu:install_help_menu", {"rid": 8},
     {"error": "the help menu exists on macOS only"}),
    (15, "resource:release", {"rid": 8}, {"ok": None}),
]

# What the script's choices deliver: Reload clicked in the menu bar, Mute by its accelerator
# (its mark flipped first), Second chosen in the popup.
DELIVERIES = [
    {"frame": FRAME, "items": [{"handler": handler, "payload": payload}]}
    for handler, payload in (
        (21, {"id": "reload", "rid": 2}),
        (21, {"id": "mute", "rid": 1, "checked": True}),
        (22, {"id": "second", "rid": 10}),
    )
]


def write_messages(path):
    with open(path, "w", encoding="utf-8") as out:
        for step in STEPS:
            if isinstance(step, str):
                clicked = os.path.join(os.path.dirname(os.path.abspath(path)), "clicked")
                out.write(step.replace("CLICKED", clicked) + "\n")
                continue
            sequence, command, args, _ = step
            body = json.dumps({"id": sequence, "cmd": command, "args": args})
            out.write(message_line(OWN, FRAME, sequence, "invoke", body))


def check(log_path):
    answers, deliveries = by_sequence(log_path)
    report = Report()

    for step in STEPS:
        if isinstance(step, str):
            continue
        sequence, command, args, expected = step
        got = answers.pop(sequence, [])
        label = f"{command} {json.dumps(args)[:80]}"
        if len(got) != 1:
            report(False, f"{label}: one answer expected, got {got}")
            continue
        reply = json.loads(got[0]["body"])
        want = {"id": sequence, **expected}
        report(reply == want, f"{label}: {want} (got {reply})")
    report(not answers, f"nothing else is answered (got {answers})")
    report(deliveries == DELIVERIES,
           f"the choices reach the page's handlers, a check entry flipped first (got {deliveries})")
    return report.failures


if __name__ == "__main__":
    if sys.argv[1:2] == ["messages"]:
        write_messages(sys.argv[2])
    elif sys.argv[1:2] == ["check"]:
        sys.exit(1 if check(sys.argv[2]) else 0)
    else:
        sys.exit(__doc__)
