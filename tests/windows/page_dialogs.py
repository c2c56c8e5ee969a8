"""The page calls of test_page_dialogs.sh: what the stand-in engine's page posts to the program
(message boxes, file dialogs, then the page's shortcuts), and what must come back.

  page_dialogs.py messages FILE SAVES   writes the messages file for FAKE_WEBVIEW2_MESSAGES
  page_dialogs.py check LOG SAVES       checks the program's answers and deliveries in the
                                        engine's log ("engine: " lines), one "ok"/"not ok" line
                                        per case

SAVES is a folder holding one.sav and two.sav, named as Windows names it (Z:\\...).

The test script answers the boxes and presses the keys in between, in the gaps the "wait"
lines leave: it finds each box by its title and waits for the answers to the calls marked
below before it presses a key or reloads the page.
"""
import json
import sys

from page_messages import by_sequence, message_line, Report

OWN = "https://velmoria.localhost/index.html"
FRAME = "0123456789abcdef" * 2
# The test reloads the page after call 23: later calls come from the next document, which names
# itself by a token of its own.
RELOADED_AFTER = 23
NEXT_FRAME = "fedcba9876543210" * 2
F9 = 44  # the shortcut's id: no modifiers (0 << 8), key f9 (the 45th key)
BOX_GAP = 8000  # ms for the test script to find and answer a box
KEY_GAP = 8000  # ms for the test script to press F9 while it is registered


def invalid(key, command, reason):
    return {"error": f"invalid args `{key}` for command `{command}`: {reason}"}


def register(shortcuts, handler=7, frame=FRAME):
    return {"shortcuts": shortcuts, "handler": handler, "frame": frame}


# Calls, in order, and "wait MS" between them: (sequence, command, args, expected reply). In
# texts, SAVES stands for the folder.
STEPS = [
    # The engine goes on from the login page to a game page ready for play, where the program
    # registers its keyboard-shortcut service (which the page's shortcuts below need); no call
    # is in flight while it does.
    "wait 3000",
    (1, "dialog:message", {"title": "Bad kind", "message": "x", "kind": "fatal"},
     invalid("kind", "dialog:message", 'expected "info", "warning" or "error"')),
    (2, "dialog:confirm", {"title": "No text"},
     invalid("message", "dialog:confirm", "missing required key message")),
    (3, "dialog:ask", {"message": "x", "yes_label": 1},
     invalid("yes_label", "dialog:ask", "expected a string, got number")),
    (4, "dialog:open", {"filters": [{"name": "Saves", "extensions": "sav"}]},
     invalid("filters", "dialog:open", "expected a list of {name, extensions: [strings]}")),
    # Answered with Return: the page's own label on the one button.
    (5, "dialog:message", {"title": "Saved", "message": "Three files were saved.",
                           "kind": "warning", "ok_label": "Fine"}, {"ok": None}),
    f"wait {BOX_GAP}",
    # Declined with Return: the default button is the one that changes nothing.
    (6, "dialog:confirm", {"title": "Delete save", "message": "Delete the old save?",
                           "ok_label": "Delete", "cancel_label": "Keep"}, {"ok": False}),
    f"wait {BOX_GAP}",
    # Accepted with Tab and Return; the labels are the defaults.
    (7, "dialog:confirm", {"title": "Leave", "message": "Leave the game?"}, {"ok": True}),
    f"wait {BOX_GAP}",
    # A second box while the first is open is refused: a page shows one at a time.
    (8, "dialog:message", {"title": "First", "message": "The first box."}, {"ok": None}),
    "wait 1500",
    (9, "dialog:ask", {"title": "Second", "message": "Go on?", "yes_label": "Go",
                       "no_label": "Stay"},
     {"error": "this page has a box open already; wait for its answer"}),
    f"wait {BOX_GAP}",
    # File dialogs, answered by typing into the dialog's file name field and Return.
    (10, "dialog:open", {"title": "Open a save", "default_path": "SAVES",
                         "filters": [{"name": "Saves", "extensions": ["sav"]}]},
     {"ok": "SAVES\\one.sav"}),
    f"wait {BOX_GAP}",
    (11, "dialog:open", {"title": "Open saves", "default_path": "SAVES", "multiple": True},
     {"ok": ["SAVES\\one.sav", "SAVES\\two.sav"]}),
    f"wait {BOX_GAP}",
    # The default path's name is filled in: Return alone takes it.
    (12, "dialog:save", {"title": "Save as", "default_path": "SAVES\\new.sav"},
     {"ok": "SAVES\\new.sav"}),
    f"wait {BOX_GAP}",
    # Cancelled with Escape.
    (13, "dialog:open", {"title": "Pick a folder", "directory": True, "default_path": "SAVES"},
     {"ok": None}),
    f"wait {BOX_GAP}",
    (14, "hotkey:register", register(["F9"]), {"ok": None}),
    (15, "hotkey:register", register(["f9"], handler=8),
     {"error": "the shortcut f9 is already registered"}),
    # F8 is held by another program (probe.exe hold); the batch takes none of its keys.
    (16, "hotkey:register", register(["F7", "F8"], handler=9),
     {"error": "the shortcut F8 is held by another program"}),
    (17, "hotkey:is_registered", {"shortcut": "F7"}, {"ok": False}),
    (18, "hotkey:register", register(["F6"], frame="f" * 31),
     invalid("frame", "hotkey:register", "not a document of this page")),
    (19, "hotkey:register", register(["hyper+F6"]),
     invalid("shortcuts", "hotkey:register",
             'invalid shortcut "hyper+F6": unknown modifier "hyper"')),
    (20, "hotkey:is_registered", {"shortcut": "F9"}, {"ok": True}),  # the test presses F9 now
    f"wait {KEY_GAP}",
    (21, "hotkey:unregister", {"shortcuts": ["F9"], "frame": FRAME}, {"ok": None}),
    (22, "hotkey:is_registered", {"shortcut": "F9"}, {"ok": False}),  # and presses it again
    # The test reloads the page, and the document that registered F6 is gone.
    (23, "hotkey:register", register(["F6"], handler=10), {"ok": None}),
    f"wait {KEY_GAP}",
    # Notifications, shown as balloons of an icon of their own beside the program's.
    (24, "notification:is_permission_granted", {}, {"ok": True}),
    (25, "notification:request_permission", {}, {"ok": "granted"}),
    (26, "notification:show", {"body": "No title."},
     invalid("title", "notification:show", "missing required key title")),
    (27, "notification:show", {"title": "Raid", "body": "The raid starts in five minutes."},
     {"ok": 1}),
    (28, "notification:show", {"title": "Raid over"}, {"ok": 2}),
    # The icon shows one balloon at a time: the second closed the first.
    (29, "notification:active", {}, {"ok": [{"id": 2, "title": "Raid over", "body": ""}]}),
    (30, "notification:post_batch", {"notifications": [{"title": "A"}, {"title": "B", "body": "b"}]},
     {"ok": [3, 4]}),
    (31, "notification:post_batch", {"notifications": [{"body": "no title"}]},
     invalid("notifications", "notification:post_batch",
             "each notification needs a string title")),
    (32, "notification:remove_active", {"ids": [4, 99, "x"]}, {"ok": None}),
    (33, "notification:active", {}, {"ok": []}),
    (34, "notification:create_channel", {"id": "raids", "name": "Raids"}, {"ok": None}),
    (35, "notification:channels", {}, {"ok": [{"id": "raids", "name": "Raids"}]}),
    (36, "notification:pending", {}, {"ok": []}),
    (37, "notification:cancel", {"ids": "all"},
     invalid("ids", "notification:cancel", "expected a list of ids")),
    (38, "notification:add_listener", {"handler": 11, "frame": NEXT_FRAME}, {"ok": 1}),
    # Another program has the focus when this box comes (the test script gives it the focus):
    # the box waits for the player to come back, and the script answers it then.
    "wait 5000",
    (40, "dialog:message", {"title": "While away", "message": "Come back."}, {"ok": None}),
    "wait 20000",
    # The test reloads the page while this box is open: its answer has no document to go to,
    # and none reaches the page that came next.
    (39, "dialog:message", {"title": "Left behind", "message": "Nobody reads this."}, None),
]

# What the press of F9 (held a while, so that it repeats) delivers to the registering document.
DELIVERIES = [
    {"frame": FRAME, "items": [{"handler": 7, "payload": {"shortcut": "F9", "id": F9,
                                                          "state": state}}]}
    for state in ("Pressed", "Released")
]


def token_of(sequence):
    """The token of the document that makes call SEQUENCE."""
    return FRAME if sequence <= RELOADED_AFTER else NEXT_FRAME


def with_saves(value, saves):
    """The value with SAVES replaced by the folder in its texts."""
    return json.loads(json.dumps(value).replace("SAVES", json.dumps(saves)[1:-1]))


def write_messages(path, saves):
    with open(path, "w", encoding="utf-8") as out:
        for step in STEPS:
            if isinstance(step, str):
                out.write(step + "\n")
                continue
            sequence, command, args, _ = step
            body = json.dumps({"id": sequence, "cmd": command, "args": with_saves(args, saves)})
            out.write(message_line(OWN, token_of(sequence), sequence, "invoke", body))



def check(log_path, saves):
    answers, deliveries = by_sequence(log_path)
    report = Report()

    for step in STEPS:
        if isinstance(step, str):
            continue
        sequence, command, args, expected = with_saves(step, saves)
        got = answers.pop(sequence, [])
        label = f"{command} {json.dumps(args)}"
        if expected is None:
            report(not got, f"{label}: no answer once its document has gone (got {got})")
            continue
        if len(got) != 1 or got[0].get("frame") != token_of(sequence):
            report(False, f"{label}: one answer expected, got {got}")
            continue
        reply = json.loads(got[0]["body"])
        want = {"id": sequence, **expected}
        report(reply == want, f"{label}: {want} (got {reply})")
    report(not answers, f"nothing else is answered (got {answers})")
    report(deliveries == DELIVERIES,
           f"F9 reaches its handler once pressed and once released, and no more once "
           f"unregistered; F6 nothing once its document has gone (got {deliveries})")
    return report.failures


if __name__ == "__main__":
    if sys.argv[1:2] == ["messages"]:
        write_messages(sys.argv[2], sys.argv[3])
    elif sys.argv[1:2] == ["check"]:
        sys.exit(1 if check(sys.argv[2], sys.argv[3]) else 0)
    else:
        sys.exit(__doc__)
