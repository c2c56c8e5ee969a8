"""The page calls of test_page_calls.sh: what the stand-in engine's page posts to the program,
and what must come back.

  page_calls.py messages FILE            writes the messages file for FAKE_WEBVIEW2_MESSAGES
  page_calls.py check LOG VERSION        checks the program's answers in the engine's log
                                         ("engine: " lines), one "ok"/"not ok" line per case
  page_calls.py documents FILE           writes the messages of the run with several documents
  page_calls.py check-documents LOG VERSION
                                         checks that run's answers
"""
import json
import sys

from page_messages import by_sequence, frame_posts, message_line, posts, Report

OWN = "https://velmoria.localhost/index.html"
GAME = "https://game.velmoria.example/qelt/client/game.php?is_client=1&domain=s8"
# Addresses that only look like the application's own pages.
LOOKALIKES = [
    "https://velmoria.localhost.evil.example/index.html",
    "http://velmoria.localhost/index.html",
    "https://velmoria.localhost:8443/index.html",
    "https://user@velmoria.localhost/index.html",
    "https://evil.example/?https://velmoria.localhost/",
]
OWN_FRAME = "0123456789abcdef" * 2
GAME_FRAME = "fedcba9876543210" * 2
NEVER_ANSWERED = "a" * 32  # frame token of the messages that cannot be answered
BIG_FRAME = "b" * 32
BIG = "x" * (6 << 20)

ALL_FEATURES = {"dialog": True, "notification": True, "shell": True}
NO_FEATURES = {"dialog": False, "notification": False, "shell": False}


def call(id_, command, args=None):
    request = {"id": id_, "cmd": command}
    if args is not None:
        request["args"] = args
    return json.dumps(request)


def not_allowed(command):
    return {"error": f"Command {command} not allowed"}


# (source, frame, sequence, path, body, expected reply) -- the reply's "id" is the call's.
CASES = [
    (OWN, OWN_FRAME, 1, "invoke", call(1, "greet", {"name": "Ann"}), {"ok": "Ann"}),
    (OWN, OWN_FRAME, 2, "invoke", call(2, "greet", {}),
     {"error": "invalid args `name` for command `greet`: missing required key name"}),
    (OWN, OWN_FRAME, 3, "features", "{}", ALL_FEATURES),
    (GAME, GAME_FRAME, 1, "features", "{}", NO_FEATURES),
    (OWN, OWN_FRAME, 4, "invoke", call(4, "app:version"), {"ok": "VERSION"}),
    (OWN, OWN_FRAME, 5, "invoke", call(5, "app:platform_version"), {"ok": "120.0.2210.91"}),
    (GAME, GAME_FRAME, 2, "invoke", call(2, "app:version"), not_allowed("app:version")),
    (GAME, GAME_FRAME, 3, "invoke", call(3, "greet", {"name": "Bo"}), {"ok": "Bo"}),
    (OWN, OWN_FRAME, 6, "invoke", call(6, "event:listen",
                                        {"event": "score", "handler": 3, "frame": OWN_FRAME}),
     {"ok": 1}),
    (OWN, OWN_FRAME, 7, "invoke", call(7, "event:emit", {"event": "score", "payload": 7}),
     {"ok": None}),
    (OWN, OWN_FRAME, 8, "invoke", call(8, "placement:move_to", {"position": "middle"}),
     {"error": "invalid args `position` for command `placement:move_to`: "
               "no position called \"middle\""}),
    (OWN, OWN_FRAME, 9, "poll", "{}", {"id": None, "error": "no such part of the page API: poll"}),
    (OWN, OWN_FRAME, 10, "invoke", "not a call", "ERROR"),
    (OWN, OWN_FRAME, 11, "invoke", call(11, "placement:move_to", {"position": "top_left"}),
     {"ok": None}),
    # What reaches the mail program is checked by the test (the address alone, with the subject).
    (OWN, OWN_FRAME, 12, "invoke",
     call(12, "shell:open", {"path": "mailto:player@example.org?attach=C:\\Windows\\win.ini"
                                     "&subject=Hi&%61ttach=/etc/passwd"}),
     {"ok": None}),
] + [
    (source, GAME_FRAME, 10 + i, "invoke", call(10 + i, "app:version"), not_allowed("app:version"))
    for i, source in enumerate(LOOKALIKES)
] + [
    # A listener whose page never says it has had what it was sent: 6 MiB events fill its
    # document's bound (32 MiB) after five; the sixth is dropped. Once the page has had five, the
    # seventh comes, saying one was dropped.
    (OWN, BIG_FRAME, 1, "invoke", call(1, "event:listen",
                                       {"event": "big", "handler": 5, "frame": BIG_FRAME}),
     {"ok": 2}),
] + [
    (OWN, BIG_FRAME, sequence, "invoke", call(sequence, "event:emit",
                                              {"event": "big", "payload": BIG}), {"ok": None})
    for sequence in range(2, 8)
] + [
    (OWN, BIG_FRAME, 0, "delivered", "5", None),
    (OWN, BIG_FRAME, 8, "invoke", call(8, "event:emit", {"event": "big", "payload": BIG}),
     {"ok": None}),
]

# Messages that name no document the program could answer.
UNANSWERABLE = [
    "not json",
    json.dumps({"frame": "XYZ", "sequence": 1, "path": "invoke", "body": call(1, "greet")}),
    json.dumps({"frame": NEVER_ANSWERED, "path": "invoke", "body": call(1, "greet")}),
    json.dumps({"frame": NEVER_ANSWERED, "sequence": 1, "path": "invoke", "body": {"id": 1}}),
]

# What the listener registered by case 6 receives when case 7 sends the event.
DELIVERY = {"frame": OWN_FRAME,
            "items": [{"handler": 3, "payload": {"event": "score", "id": 1, "payload": 7}}]}
BIG_DELIVERY = {"frame": BIG_FRAME,
                "items": [{"handler": 5, "payload": {"event": "big", "id": 2, "payload": BIG}}]}
DELIVERIES = [DELIVERY] + [BIG_DELIVERY] * 5 + [dict(BIG_DELIVERY, dropped=1)]


def write_messages(path):
    with open(path, "w", encoding="utf-8") as out:
        for text in UNANSWERABLE:
            out.write(f"{OWN}\t{text}\n")
        for source, frame, sequence, kind, body, _ in CASES:
            out.write(message_line(source, frame, sequence, kind, body))



# The run with several documents: the pages navigate ("go"), frames post, and a message of a
# gone document is handed over after the next document has come.
MAKER = "https://www.korvessa.example/news/index.html"
# (how: "" the top-level document, "frame" a frame, "held" posted now and handed over after the
# next document; source, frame token, sequence, path, body, expected reply or None: unanswered),
# or ("go", URI).
DOCUMENT_STEPS = [
    # The first document names itself; its features request may be answered or, when the next
    # document has come first, dropped: it is not checked.
    ("", OWN, OWN_FRAME, 1, "features", "{}", "ANY"),
    ("held", OWN, OWN_FRAME, 2, "invoke", call(2, "greet", {"name": "Late"}), None),
    ("go", OWN),
    # A maker page framed in a built-in page, and in a game page: its calls are refused.
    ("frame", MAKER, "1" * 32, 1, "invoke", call(1, "app:version"), not_allowed("app:version")),
    ("go", GAME),
    ("frame", MAKER, "2" * 32, 1, "invoke", call(1, "app:version"), not_allowed("app:version")),
    ("frame", MAKER, "2" * 32, 2, "features", "{}", NO_FEATURES),
    ("frame", MAKER, "2" * 32, 3, "invoke", call(3, "greet", {"name": "Frame"}),
     not_allowed("greet")),
    # A top-level maker page keeps its grants.
    ("go", MAKER),
    ("", MAKER, "3" * 32, 1, "invoke", call(1, "app:version"), {"ok": "VERSION"}),
    ("", MAKER, "3" * 32, 2, "features", "{}", ALL_FEATURES),
]


def write_documents(path):
    with open(path, "w", encoding="utf-8") as out:
        for step in DOCUMENT_STEPS:
            if step[0] == "go":
                out.write(f"go {step[1]}\n")
            else:
                how, source, frame, sequence, kind, body, _ = step
                out.write(message_line(source, frame, sequence, kind, body, how))


def check_documents(log_path, version):
    answers = {}
    for post in posts(log_path):
        answers.setdefault(("", post.get("frame"), post.get("sequence")), []).append(post)
    for _, post in frame_posts(log_path):
        answers.setdefault(("frame", post.get("frame"), post.get("sequence")), []).append(post)
    report = Report()

    page = "the first page"
    for step in DOCUMENT_STEPS:
        if step[0] == "go":
            page = step[1]
            continue
        how, source, frame, sequence, kind, body, expected = step
        got = answers.pop(("frame" if how == "frame" else "", frame, sequence), [])
        label = (f"{how or 'top-level'} {kind} {body if kind == 'invoke' else ''} from {source}"
                 f" in {page}")
        if expected == "ANY":
            continue
        if expected is None:
            report(not got, f"{label}: never answered (got {got})")
            continue
        if len(got) != 1 or not isinstance(got[0].get("body"), str):
            report(False, f"{label}: one answer expected, got {got}")
            continue
        want = expected_reply(kind, body, expected, version)
        reply = json.loads(got[0]["body"])
        report(reply == want, f"{label}: {want} (got {reply})")
    report(not answers, f"nothing else is answered (got {answers})")
    return report.failures


def expected_reply(kind, body, expected, version):
    if kind == "features" or "id" in expected:
        return expected
    reply = {"id": json.loads(body)["id"]}
    reply.update({k: (version if v == "VERSION" else v) for k, v in expected.items()})
    return reply


def check(log_path, version):
    answers, deliveries = by_sequence(
        log_path, key=lambda post: (post.get("frame"), post.get("sequence")))
    report = Report()

    for source, frame, sequence, kind, body, expected in CASES:
        got = answers.pop((frame, sequence), [])
        label = f"{kind} {body[:200] if kind == 'invoke' else body} from {source}"
        if expected is None:
            report(not got, f"{label}: never answered (got {got})")
            continue
        if len(got) != 1 or not isinstance(got[0].get("body"), str):
            report(False, f"{label}: one answer expected, got {got}")
            continue
        reply = json.loads(got[0]["body"])
        if expected == "ERROR":
            report(reply.get("id") is None and isinstance(reply.get("error"), str),
                   f"{label}: an error with no id (got {reply})")
        else:
            want = expected_reply(kind, body, expected, version)
            report(reply == want, f"{label}: {want} (got {reply})")
    report(not answers, f"nothing else is answered (got {answers})")
    report(deliveries[:1] == [DELIVERY],
           f"the event reaches its listener's document (got {deliveries[:1]})")
    shapes = [(d.get("frame"), len(d.get("items", [])), d.get("dropped")) for d in deliveries[1:]]
    report(deliveries[1:] == DELIVERIES[1:],
           f"five 6 MiB events until the page has had them, then one saying one was dropped "
           f"(got [frame, items, dropped] {shapes})")
    return report.failures


if __name__ == "__main__":
    if sys.argv[1:2] == ["messages"]:
        write_messages(sys.argv[2])
    elif sys.argv[1:2] == ["check"]:
        sys.exit(1 if check(sys.argv[2], sys.argv[3]) else 0)
    elif sys.argv[1:2] == ["documents"]:
        write_documents(sys.argv[2])
    elif sys.argv[1:2] == ["check-documents"]:
        sys.exit(1 if check_documents(sys.argv[2], sys.argv[3]) else 0)
    else:
        sys.exit(__doc__)
