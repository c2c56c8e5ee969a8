"""What the stand-in engine's page posts to the program, and what the program posts back: the
lines of a FAKE_WEBVIEW2_MESSAGES file, and the "engine: post" and "engine: frame post" lines of
the engine's log."""
import json


def message_line(source, frame, sequence, path, body, how=""):
    """A line of the messages file: the page at SOURCE posting the page script's envelope; HOW
    is "frame" for a frame's message, "held" for one handed over after the next document."""
    envelope = {"frame": frame, "sequence": sequence, "path": path, "body": body}
    return f"{how + ' ' if how else ''}{source}\t{json.dumps(envelope, ensure_ascii=False)}\n"


def _engine_lines(log_path, prefix):
    """The rest of each line of the engine's log that starts with PREFIX, in order."""
    with open(log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            line = line.rstrip("\r\n")
            if line.startswith(prefix):
                yield line[len(prefix):]


def posts(log_path):
    """What the program posted to the page, in order, each parsed."""
    for text in _engine_lines(log_path, "engine: post "):
        yield json.loads(text)


def frame_posts(log_path):
    """What the program posted to the page's frames, in order: (frame's address, parsed)."""
    for rest in _engine_lines(log_path, "engine: frame post "):
        source, text = rest.split(" ", 1)
        yield source, json.loads(text)


def by_sequence(log_path, key=lambda post: post.get("sequence")):
    """What the program posted: the answers by KEY (their call's sequence), and the deliveries
    in order."""
    answers = {}
    deliveries = []
    for post in posts(log_path):
        if "items" in post:
            deliveries.append(post)
        else:
            answers.setdefault(key(post), []).append(post)
    return answers, deliveries


class Report:
    """Prints a check's outcome as an "ok"/"not ok" line and counts the failures."""

    def __init__(self):
        self.failures = 0

    def __call__(self, ok, description):
        self.failures += 0 if ok else 1
        print(("ok - " if ok else "not ok - ") + description)
