#!/usr/bin/python3
"""scripts/check_commands.py on a small tree of its own: a command whose path needs a program
that the command's lists do not install is refused, naming the command, the program and its
package; what the command's lists do install, and what another command needs, passes."""

import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "scripts" / "check_commands.py"

# xdotool comes from a package of the test command's list only; ninja from the build list.
PACKAGES = """\
BUILD_PACKAGES=(cmake ninja-build)
RUN_PACKAGES=()
TEST_PACKAGES=(xdotool)
declare -A COMMAND_LISTS=([run]="BUILD RUN" [test]="BUILD RUN TEST")
declare -A COMMAND_RUNS=([run]="scripts/run.sh preset:demo" [test]="tests preset:demo")
"""
PRESETS = """\
{"version": 6, "configurePresets": [{"name": "demo", "generator": "Ninja",
  "binaryDir": "${sourceDir}/build/demo"}]}
"""
RUN = """\
#!/usr/bin/env bash
set -e
source scripts/packages.sh
cmake --preset demo
"""
CMAKE = "cmake_minimum_required(VERSION 3.25)\nproject(fixture LANGUAGES NONE)\n"


def tree(root, files):
    base = {"scripts/packages.sh": PACKAGES, "CMakePresets.json": PRESETS,
            "scripts/run.sh": RUN, "CMakeLists.txt": CMAKE}
    for name, text in {**base, **files}.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class CheckCommands(unittest.TestCase):
    CASES = [
        # (what, files that differ from the base tree, refused as: None or the words of the refusal)
        ("the lists cover what the run command needs", {}, None),
        ("the run script calls a program from the test list",
         {"scripts/run.sh": RUN + "xdotool search --name x\n"},
         ["the run command needs xdotool (scripts/run.sh:5)", "package xdotool",
          "(BUILD RUN)"]),
        ("a script that the run script starts calls it",
         {"scripts/run.sh": RUN + 'bash "$(dirname "$0")/../tests/desktop.sh"\n',
          "tests/desktop.sh": "#!/usr/bin/env bash\nif xdotool search x; then :; fi\n"},
         ["the run command needs xdotool (tests/desktop.sh:2)"]),
        ("the run command's preset finds it at configure",
         {"CMakeLists.txt": CMAKE + "find_program(XDOTOOL xdotool REQUIRED)\n"},
         ["the run command needs XDOTOOL=/usr/bin/xdotool (the demo preset)"]),
        ("only the test command's scripts call it", 
         {"tests/desktop.sh": "#!/usr/bin/env bash\nxdotool search x\n"}, None),
        ("the run script only names it in a comment and a here-document",
         {"scripts/run.sh": RUN + "# xdotool would do\ncat <<EOF\nxdotool\nEOF\n"}, None),
    ]

    def test_commands(self):
        for what, files, refusal in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                root = Path(scratch)
                tree(root, files)
                done = subprocess.run([sys.executable, str(CHECK), "--root", str(root)],
                                      capture_output=True, text=True)
                if refusal is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                else:
                    self.assertEqual(done.returncode, 1, done.stderr)
                    for words in refusal:
                        self.assertIn(words, done.stderr)
                    self.assertNotIn("the test command", done.stderr)


if __name__ == "__main__":
    if not shutil.which("xdotool"):
        sys.exit("xdotool (of the test command's packages) is needed for the fixture")
    unittest.main()
