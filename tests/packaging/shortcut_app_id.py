#!/usr/bin/python3
"""Whether the installer gave each shortcut it made the program's AppUserModelID, as Wine's trace
of its shell (WINEDEBUG=+shell) shows the installer's calls:

    shortcut_app_id.py TRACE SHORTCUT...    SHORTCUT: a Windows path; prints each one that was not
                                            given the id and exits 1, else exits 0

Each shortcut must be loaded read-write into a shell link (and loaded), its property store be
handed a value and committed, and the link saved over the file. Wine's shell link takes the
property store's SetValue and Commit without keeping anything and writes no property store
block into the file, so the id itself cannot be read back from the shortcut here."""
import re
import sys

LOAD = re.compile(r'IPersistFile_fnLoad \((\w+), L"(.*)", 2\)$')


def given_id(lines, shortcut):
    escaped = shortcut.replace("\\", "\\\\")  # as the trace writes a string
    steps, done = [], 0
    for line in lines:
        if loaded := LOAD.search(line):
            link = loaded[1]
            steps = [] if loaded[2] != escaped else [
                "IPersistFile_fnLoad -- returning hr 00000000",
                f"propertystore_SetValue ({link})->",
                f"propertystore_Commit ({link})",
                f"IPersistFile_fnSave ({link})->((null))",
            ]
            done = 0
        elif done < len(steps) and steps[done] in line:
            done += 1
            if done == len(steps):
                return True
    return False


def main():
    with open(sys.argv[1], encoding="utf-8", errors="replace") as trace:
        lines = [line.rstrip("\r\n") for line in trace]
    missing = [shortcut for shortcut in sys.argv[2:] if not given_id(lines, shortcut)]
    for shortcut in missing:
        print(f"{shortcut}: not loaded, given the id through its property store and saved")
    return 1 if missing else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main())
