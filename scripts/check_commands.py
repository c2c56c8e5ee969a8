#!/usr/bin/python3
"""Checks, for each of the README's commands, that everything the command runs or configures
comes from the packages that that command installs (scripts/packages.sh), or from Debian's base
system, or from a dependency of one of those packages.

A tool installed by hand, or by another command, makes a command work on a developer's machine
and fail on a new one; this finds such tools before a newcomer does. What a command reaches:
- the command words of its shell scripts and the programs its Python scripts start, following
  every script of the tree that they start or source;
- for each CMake preset it configures, every program, library and package configuration that
  the configure step found (the FILEPATH entries and package folders of a fresh cache) and every
  pkg-config module it asked for;
- the programs its tools start on their own (cpack's helpers), as packages.sh names them.
Programs are resolved in the system's folders and dpkg says which package owns each. Exits 1,
naming the command, the program and its package, when one is not covered.

    scripts/check_commands.py [--root TREE]     (default: this repository)
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

SYSTEM_DIRS = ["/usr/sbin", "/usr/bin", "/sbin", "/bin"]
SCRIPT_SUFFIXES = (".sh", ".py")

# Words that start a command but are not the program it runs; the program follows them.
PREFIXES = {"if", "then", "else", "elif", "while", "until", "do", "!", "time", "exec", "command",
            "nohup", "env", "sudo", "xargs", "timeout", "taskset", "setsid", "stdbuf", "nice"}
SEPARATORS = re.compile(r"\|\||&&|[;|&({`]|\$\(")
PY_COMMAND = re.compile(r"""(?:run|Popen|call|check_output|check_call|which)\(\s*\[?\s*["']([A-Za-z][\w.+-]*)["']""")
FIND_PROGRAM = re.compile(r"find_program\s*\(\s*\w+\s+(?:NAMES\s+)?([^)]*)\)", re.S)
# Paths of the tree's own scripts inside a script: relative to the root, or to the script's folder.
TREE_PATH = re.compile(r"[\w.-]+(?:/[\w.-]+)+")
SIBLING = re.compile(r"(?<![\w.-])/?([\w-]+(?:\.sh|\.py))\b")
PKG_CONFIG_WORDS = {"REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH",
                    "NO_CMAKE_ENVIRONMENT_PATH"}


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


def kind_of(file, text):
    if file.suffix == ".py" or text.startswith(("#!/usr/bin/python3", "#!/usr/bin/env python3")):
        return "python"
    if file.suffix == ".sh" or file.name == "run" or text.startswith(("#!/usr/bin/env bash", "#!/bin/")):
        return "shell"
    if file.name == "CMakeLists.txt" or file.suffix == ".cmake":
        return "cmake"
    return None


def read_text(file):
    try:
        return file.read_text()
    except (UnicodeDecodeError, OSError):
        return None


class Tree:
    def __init__(self, root):
        self.root = root

    def own(self, path):
        """Whether a path is a file of the tree (not of a build folder)."""
        try:
            parts = path.resolve().relative_to(self.root).parts
        except ValueError:
            return False
        return path.is_file() and parts[:1] != ("build",) and "third_party" not in parts

    def files_under(self, entry):
        path = self.root / entry
        found = [path] if path.is_file() else sorted(p for p in path.rglob("*") if p.is_file())
        return [file for file in found if self.own(file)]

    def started_scripts(self, file, text):
        """The tree's scripts that a shell script names outside its comments and here-documents:
        run, sourced or handed to an interpreter."""
        code = "\n".join(line for _, line in shell_lines(text))
        names = {base / m for m in TREE_PATH.findall(code) for base in (self.root, file.parent)}
        names |= {file.parent / m for m in SIBLING.findall(code)}
        return {path.resolve() for path in names
                if path.suffix in SCRIPT_SUFFIXES and self.own(path)}

    def reached_files(self, entries):
        """The files of the entries and every script that they start, transitively. The package
        lists are this check's own data: the commands source them for their installs, which
        need only the base system."""
        lists = (self.root / "scripts/packages.sh").resolve()
        todo = [file.resolve() for entry in entries for file in self.files_under(entry)]
        reached = set()
        while todo:
            file = todo.pop()
            if file in reached or file == lists:
                continue
            reached.add(file)
            text = read_text(file)
            if text is not None and kind_of(file, text) == "shell":
                todo.extend(self.started_scripts(file, text) - reached)
        return sorted(reached)

    def commands_in(self, files):
        """{word: [places]} of the programs that the files call."""
        readers = {"python": python_commands, "shell": shell_commands, "cmake": cmake_commands}
        found = {}
        for file in files:
            text = read_text(file)
            kind = text is not None and kind_of(file, text)
            if not kind:
                continue
            for number, word in readers[kind](text):
                found.setdefault(word, []).append(f"{file.relative_to(self.root)}:{number}")
        return found


# The shell's own commands, which no package provides even where a program of the name exists.
BUILTINS = set(subprocess.run(["bash", "-c", "compgen -b; compgen -k"], capture_output=True,
                              text=True).stdout.split())


def system_path(word):
    for folder in SYSTEM_DIRS:
        candidate = Path(folder) / word
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return candidate
    return None


def configured_files(root, preset, scratch):
    """(path, what) for everything a fresh configure of the preset found on the system: the
    programs in its cache and the libraries that its targets link, the configuration files of the packages it found, the
    pkg-config modules it asked for. Raises with CMake's output when the configure fails."""
    build = Path(scratch) / preset
    done = subprocess.run(["cmake", "--preset", preset, "-B", str(build)], cwd=root,
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"cmake --preset {preset} failed:\n{done.stdout}{done.stderr}")
    linked = (build / "build.ninja").read_text()
    found = []
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        match = re.fullmatch(r"([\w.+-]+):(FILEPATH|PATH|INTERNAL)=(.*)", line)
        if not match:
            continue
        name, kind, value = match.groups()
        if kind == "FILEPATH" and used(Path(value), root, linked):
            found.append((Path(value), f"{name}={value}"))
        elif kind == "PATH" and name.endswith("_DIR") and Path(value).is_dir():
            found += [(config, f"{name}={value}") for config in Path(value).iterdir()
                      if re.fullmatch(r"(?i).*(config|-config)\.cmake", config.name)]
        elif kind == "INTERNAL" and name.startswith("__pkg_config_arguments_"):
            for module in value.split(";"):
                module = re.split(r"[<>=\s]", module)[0]
                if module and module not in PKG_CONFIG_WORDS:
                    found.append((pkg_config_file(module), f"pkg-config module {module}"))
    return [(path, what) for path, what in found if path is not None]


def used(path, root, linked):
    """Whether a file that the configure found is used: a program, or a library that a target
    links (find modules look up optional libraries that nothing links)."""
    if not path.is_absolute() or not path.is_file() or path.resolve().is_relative_to(root):
        return False
    return os.access(path, os.X_OK) and not path.name.startswith("lib") or str(path) in linked


def pkg_config_file(module):
    folder = subprocess.run(["pkg-config", "--variable=pcfiledir", module],
                            capture_output=True, text=True).stdout.strip()
    path = Path(folder) / f"{module}.pc"
    return path if folder and path.is_file() else None


def candidates(path):
    """The names dpkg may know a file by: the link, its target and their merged-/usr twins."""
    names = [str(path), os.path.realpath(path)]
    return names + [name[4:] if name.startswith("/usr/") else "/usr" + name for name in names]


def owners(paths):
    """{path: package} for the files that a package owns, in one dpkg query."""
    every = sorted({name for path in paths for name in candidates(path)})
    if not every:
        return {}
    listing = subprocess.run(["dpkg-query", "-S", *every], capture_output=True, text=True).stdout
    owned = {}
    for row in listing.splitlines():
        packages, _, name = row.partition(": ")
        owned[name.strip()] = packages.split(",")[0].split(":")[0].strip()
    return {path: next((owned[name] for name in candidates(path) if name in owned), None)
            for path in paths}


def installed_packages():
    """{package: (essential_or_required, [dependency names])} and {virtual: [providers]} of the
    installed packages."""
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


def covered_by(lists, installed):
    """The packages of the lists, the base system and everything they depend on."""
    packages, providers = installed
    todo = list(lists) + [name for name, (base, _) in packages.items() if base]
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


def read_commands(root):
    """{command: (list names, packages, what it runs)} as scripts/packages.sh declares them."""
    script = r'''source scripts/packages.sh
for command in "${!COMMAND_LISTS[@]}"; do
    packages=()
    for list in ${COMMAND_LISTS[$command]}; do
        ref="${list}_PACKAGES[@]"
        packages+=("${!ref}")
    done
    printf '%s\t%s\t%s\t%s\n' "$command" "${COMMAND_LISTS[$command]}" "${packages[*]}" \
        "${COMMAND_RUNS[$command]:-}"
done'''
    listing = subprocess.run(["bash", "-c", script], cwd=root, capture_output=True, text=True,
                             check=True).stdout
    commands = {}
    for row in listing.splitlines():
        name, lists, packages, runs = row.split("\t")
        commands[name] = (lists, packages.split(), runs.split())
    return commands


def what_commands_reach(tree, commands):
    """{command: [(path, what, where)]}: what each command runs or configures on this system."""
    presets = sorted({entry[7:] for _, _, runs in commands.values() for entry in runs
                      if entry.startswith("preset:")})
    with tempfile.TemporaryDirectory() as scratch, concurrent.futures.ThreadPoolExecutor() as pool:
        configured = dict(zip(presets, pool.map(
            lambda preset: configured_files(tree.root, preset, scratch), presets)))
    reached = {}
    for command, (_, _, runs) in commands.items():
        items = []
        files = tree.reached_files([entry for entry in runs if ":" not in entry])
        for word, places in tree.commands_in(files).items():
            path = None if word in BUILTINS else system_path(word)
            if path is not None:
                items.append((path, word, places[0]))
        for entry in runs:
            kind, _, name = entry.partition(":")
            if kind == "preset":
                items += [(path, what, f"the {name} preset") for path, what in configured[name]]
            elif kind == "program":
                path = system_path(name)
                items.append((path or Path(f"/usr/bin/{name}"), name, "its tools"))
        reached[command] = items
    return reached


def problems_of(commands, reached):
    installed = installed_packages()
    package_of = owners([path for items in reached.values() for path, _, _ in items])
    problems = []
    for command, (lists, packages, _) in sorted(commands.items()):
        covered = covered_by(packages, installed)
        for path, what, where in sorted(reached[command], key=lambda item: str(item[1])):
            package = package_of.get(path)
            if package is None:
                problems.append(f"the {command} command needs {what} ({where}): {path} belongs "
                                "to no installed Debian package")
            elif package not in covered:
                problems.append(f"the {command} command needs {what} ({where}) from the package "
                                f"{package}, which its lists ({lists}) do not install")
    return sorted(set(problems))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    root = parser.parse_args().root.resolve()
    commands = read_commands(root)
    try:
        reached = what_commands_reach(Tree(root), commands)
    except RuntimeError as error:
        print(f"check_commands: {error}", file=sys.stderr)
        return 1
    problems = problems_of(commands, reached)
    for problem in problems:
        print(f"missing package: {problem}", file=sys.stderr)
    if problems:
        print("Add the packages to the command's lists in scripts/packages.sh.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
