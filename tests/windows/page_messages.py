"""What the stand-in engine's page posts to the program, and what the program posts back: the
lines of a FAKE_WEBVIEW2_MESSAGES file, and the "engine: post" lines of the engine's log."""
import json


def message_line(source, frame, sequence, path, body):
    """A line of the messages file: the page at SOURCE posting the page script's envelope."""
    envelope = {"frame": frame, "sequence": sequence, "path": path, "body": body}
    return f"{source}\t{json.dumps(envelope, ensure_ascii=False)}\n"


def posts(log_path):
    """What the program posted to the page, in order, each parsed."""
    with open(log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            line = line.rstrip("\r\n")
            if line.startswith("engine: post "):
                yield json.loads(line[len("engine: post "):])
