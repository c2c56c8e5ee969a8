#!/usr/bin/python3
"""Checks that every program the project's scripts call comes from a package that
scripts/packages.sh installs (or from Debian's base system, or from a dependency of one of
those packages).

A tool installed by hand on a developer's machine makes the tests pass there and fail on a
fresh one; this finds such tools before a newcomer does. It reads the command words of the
shell scripts, the programs that CMake looks up with find_program and the programs that Python
scripts start, resolves them in the system's own folders, and asks dpkg which package owns
each. Exits 1, naming the package to add, when one is not covered.

    scripts/check_commands.py            (from anywhere inside the repository)
"""

import os
import re
import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
SYSTEM_DIRS = ["/usr/sbin", "/usr/bin", "/sbin", "/bin"]
SCANNED = ["scripts", "tests", "bench", "tools", "cmake", ".ci", "CMakeLists.txt"]

# Words that start a command but are not the program it runs; the program follows them.
PREFIXES = {"if", "then", "else", "elif", "while", "until", "do", "!", "time", "exec", "command",
            "nohup", "env", "sudo", "xargs", "timeout", "taskset", "setsid", "stdbuf", "nice"}
SEPARATORS = re.compile(r"\|\||&&|[;|&({`]|\$\(")
PY_COMMAND = re.compile(r"""(?:run|Popen|call|check_output|check_call|which)\(\s*\[?\s*["']([A-Za-z][\w.+-]*)["']""")
FIND_PROGRAM = re.compile(r"find_program\s*\(\s*\w+\s+(?:NAMES\s+)?([^)]*)\)", re.S)


def shell_lines(text):
    """The lines of a shell script outside here-documents, without comments."""
    ending = None
    for number, line in enumerate(text.splitlines(), 1):
        if ending is not None:
            if line.strip() == ending:
                ending = None
            continue
        heredoc = re.search(r"<<-?\s*['\"]?(\w+)['\"]?", line)
        if heredoc:
            ending = heredoc.group(1)
        yield number, re.sub(r"(^|\s)#.*$", "", line)


def skip_option_arguments(words, prefix):
    """Drops the options (and their values) that a prefix command takes before the program."""
    if prefix == "timeout":
        while words and (words[0].startswith("-") or re.fullmatch(r"[\d.]+[smhd]?", words[0])):
            words = words[1:]
    elif prefix == "taskset":
        while words and words[0].startswith("-"):
            words = words[2:] if words[0] in ("-c", "--cpu-list") else words[1:]
        if words and re.fullmatch(r"[\d,x-]+", words[0]):
            words = words[1:]
    else:
        while words and (words[0].startswith("-") or "=" in words[0]):
            words = words[1:]
    return words


def shell_commands(text):
    """(line, word) for each word in a command position of a shell script."""
    for number, line in shell_lines(text):
        for segment in SEPARATORS.split(line):
            words = segment.split()
            while words and re.fullmatch(r"[A-Za-z_]\w*=\S*", words[0]):
                words = words[1:]
            while words and words[0] in PREFIXES:
                prefix, words = words[0], words[1:]
                words = skip_option_arguments(words, prefix)
            if words and re.fullmatch(r"[A-Za-z][\w.+-]*", words[0]):
                yield number, words[0]


def python_commands(text):
    for number, line in enumerate(text.splitlines(), 1):
        for match in PY_COMMAND.finditer(line):
            yield number, match.group(1)


def cmake_commands(text):
    for match in FIND_PROGRAM.finditer(text):
        number = text.count("\n", 0, match.start()) + 1
        for word in match.group(1).split():
            if word in ("NAMES", "PATHS", "REQUIRED", "NO_DEFAULT_PATH", "HINTS", "DOC"):
                break
            if re.fullmatch(r"[A-Za-z][\w.+-]*", word):
                yield number, word


def scanned_files():
    for entry in SCANNED:
        path = REPO / entry
        candidates = [path] if path.is_file() else sorted(p for p in path.rglob("*") if p.is_file())
        for file in candidates:
            if "third_party" in file.parts or "build" in file.relative_to(REPO).parts[:1]:
                continue
            yield file


def commands_called():
    """{word: [places]} over every scanned file."""
    found = {}
    for file in scanned_files():
        try:
            text = file.read_text()
        except (UnicodeDecodeError, OSError):
            continue
        name = file.name
        if name.endswith(".py") or text.startswith("#!/usr/bin/python3") or text.startswith("#!/usr/bin/env python3"):
            pairs = python_commands(text)
        elif name.endswith(".sh") or name == "run" or text.startswith("#!/usr/bin/env bash") or text.startswith("#!/bin/"):
            pairs = shell_commands(text)
        elif name == "CMakeLists.txt" or name.endswith(".cmake"):
            pairs = cmake_commands(text)
        else:
            continue
        for number, word in pairs:
            found.setdefault(word, []).append(f"{file.relative_to(REPO)}:{number}")
    return found


def system_path(word):
    for folder in SYSTEM_DIRS:
        candidate = Path(folder) / word
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return candidate
    return None


def candidates(path):
    """The names dpkg may know a program by: the link, its target and their merged-/usr twins."""
    names = [str(path), os.path.realpath(path)]
    return names + [name[4:] if name.startswith("/usr/") else "/usr" + name for name in names]


def owners(paths):
    """{path: package} for the programs that a package owns, in one dpkg query."""
    every = sorted({name for path in paths for name in candidates(path)})
    listing = subprocess.run(["dpkg-query", "-S", *every], capture_output=True, text=True).stdout
    owned = {}
    for row in listing.splitlines():
        packages, _, name = row.partition(": ")
        owned[name.strip()] = packages.split(",")[0].split(":")[0].strip()
    return {path: next((owned[name] for name in candidates(path) if name in owned), None)
            for path in paths}


def installed_packages():
    """{package: (essential_or_required, [dependency names])} of the installed packages."""
    listing = subprocess.run(
        ["dpkg-query", "-W", "-f=${db:Status-Status}\t${Package}\t${Essential}\t${Priority}\t"
         "${Depends}, ${Pre-Depends}\t${Provides}\n"],
        capture_output=True, text=True, check=True).stdout
    packages, providers = {}, {}
    for row in listing.splitlines():
        status, name, essential, priority, depends, provides = row.split("\t")
        if status != "installed":
            continue
        names = [re.split(r"[\s:(]", alt.strip())[0] for dep in depends.split(",")
                 for alt in dep.split("|") if alt.strip()]
        packages[name] = (essential == "yes" or priority == "required", names)
        for virtual in provides.split(","):
            if virtual.strip():
                providers.setdefault(re.split(r"[\s(]", virtual.strip())[0], []).append(name)
    return packages, providers


def listed_packages():
    script = 'source scripts/packages.sh; echo "${BUILD_PACKAGES[@]} ${RUN_PACKAGES[@]} ' \
             '${TEST_PACKAGES[@]} ${WINDOWS_PACKAGES[@]} ${BENCH_PACKAGES[@]}"'
    return subprocess.run(["bash", "-c", script], cwd=REPO, capture_output=True, text=True,
                          check=True).stdout.split()


def covered_packages():
    """The listed packages, the base system and everything they depend on."""
    packages, providers = installed_packages()
    todo = listed_packages() + [name for name, (base, _) in packages.items() if base]
    covered = set()
    while todo:
        name = todo.pop()
        if name in covered:
            continue
        covered.add(name)
        todo.extend(providers.get(name, []))
        if name in packages:
            todo.extend(packages[name][1])
    return covered


def main():
    covered = covered_packages()
    called = {word: (system_path(word), places) for word, places in commands_called().items()}
    called = {word: found for word, found in called.items() if found[0] is not None}
    package_of = owners([path for path, _ in called.values()])
    problems = []
    for word, (path, places) in sorted(called.items()):
        package = package_of[path]
        if package is None:
            problems.append(f"{word} ({path}, called at {places[0]}) belongs to no Debian package")
        elif package not in covered:
            problems.append(f"{word} (called at {places[0]}) comes from the package {package}, "
                            "which scripts/packages.sh does not install")
    for problem in problems:
        print(f"missing package: {problem}", file=sys.stderr)
    if problems:
        print("Add the packages to the right list in scripts/packages.sh.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
