#!/usr/bin/python3
"""Checks that the Windows installer carries the program's icon and version information and that
the program it ships is stripped:

    check_installer.py SETUP_EXE SHIPPED_EXE ICON_ICO

Prints each problem and exits with status 1, or prints "ok". Needs Debian's python3-pefile."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "windows"))
import pefile  # noqa: E402
import check_pe  # noqa: E402


def version(pe):
    """(file version, product version, {string: value}) of an executable."""
    fixed = pe.VS_FIXEDFILEINFO[0]
    strings = {}
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({(table.LangID, k): v for k, v in table.entries.items()})
    return ((fixed.FileVersionMS, fixed.FileVersionLS),
            (fixed.ProductVersionMS, fixed.ProductVersionLS), strings)


def main():
    setup_path, program_path, ico_path = sys.argv[1:4]
    setup, program, report = pefile.PE(setup_path), pefile.PE(program_path), check_pe.Report()
    report.expect(version(setup) == version(program),
                  f"installer version {version(setup)} differs from the program's {version(program)}")
    icons = check_pe.resource_table(setup, check_pe.Report()).get(check_pe.RT_ICON, {})
    with open(ico_path, "rb") as ico:
        wanted = check_pe.ico_images(ico.read())
    report.expect(sorted(icons.values()) == sorted(wanted),
                  f"installer icon images are not the {len(wanted)} images of {ico_path}")
    header = program.FILE_HEADER
    report.expect((header.PointerToSymbolTable, header.NumberOfSymbols) == (0, 0),
                  f"the shipped program has a symbol table of {header.NumberOfSymbols} symbols")
    debug = [s.Name.rstrip(b"\0").decode() for s in program.sections if s.Name.startswith(b"/")
             or s.Name.startswith(b".debug")]
    report.expect(not debug, f"the shipped program has debug sections {debug}")
    for problem in report.problems:
        print(problem)
    print("ok" if not report.problems else f"{len(report.problems)} problem(s)")
    return 1 if report.problems else 0


if __name__ == "__main__":
    sys.exit(main())
