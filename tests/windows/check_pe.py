#!/usr/bin/python3
"""Checks the Windows executable field by field: the image header, the imports and every resource.

    check_pe.py EXE --version 1.2.5 --icons resources/icons

Prints each problem found and exits with status 1, or prints "ok". Needs Debian's python3-pefile,
which only /usr/bin/python3 sees.
"""
import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib

import pefile

AMD64 = 0x8664
PE32_PLUS = 0x20B
WINDOWS_GUI = 2
DLL_CHARACTERISTICS = {
    0x0020: "high-entropy ASLR",
    0x0040: "dynamic base",
    0x0100: "NX compatible",
    0x8000: "terminal-server aware",
}
# DLLs that every Windows installation has; the C runtime is msvcrt, as mingw-w64 links it.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "dwmapi.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll",
}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = [32, 16, 24, 48, 64, 256]
EXPECTED_RESOURCES = {
    RT_ICON: list(range(1, len(ICON_SIZES) + 1)),
    RT_GROUP_ICON: [32512],
    RT_VERSION: [1],
    RT_MANIFEST: [1],
}
ENGLISH_US = 1033
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
# Per-monitor DPI awareness, version 2 where the system has it (Windows 10 1703), else version 1;
# "true/pm" for systems before dpiAwareness.
DPI_AWARENESS = "PerMonitorV2, PerMonitor"
DPI_AWARE = "true/pm"
SUPPORTED_OS = {
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
}
MANIFEST_ELEMENTS = (["assembly", "dependency", "dependentAssembly", "assemblyIdentity",
                      "application", "windowsSettings", "dpiAware", "dpiAwareness",
                      "compatibility", "application"] + ["supportedOS"] * len(SUPPORTED_OS))
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Report:
    def __init__(self):
        self.problems = []

    def expect(self, condition, problem):
        if not condition:
            self.problems.append(problem)
        return condition


def check_header(pe, report):
    header, optional = pe.FILE_HEADER, pe.OPTIONAL_HEADER
    report.expect(header.Machine == AMD64, f"machine is {header.Machine:#x}, not AMD64")
    report.expect(optional.Magic == PE32_PLUS, "not a 64-bit (PE32+) image")
    report.expect(optional.Subsystem == WINDOWS_GUI,
                  f"subsystem is {optional.Subsystem}, not the Windows GUI")
    version = (optional.MajorSubsystemVersion, optional.MinorSubsystemVersion)
    report.expect(version == (6, 0), f"subsystem version is {version[0]}.{version[1]}, not 6.0")
    for flag, name in DLL_CHARACTERISTICS.items():
        report.expect(optional.DllCharacteristics & flag, f"DLL characteristics lack {name}")
    relocations = optional.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    report.expect(relocations.Size > 0, "no base relocations: the image cannot be moved")


def check_imports(pe, report):
    imported = {entry.dll.decode().lower(): entry for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    for dll in sorted(imported.keys() - SYSTEM_DLLS):
        report.problems.append(f"imports {dll}, which is not a system DLL")
    comctl = imported.get("comctl32.dll")
    names = {symbol.name for symbol in comctl.imports} if comctl else set()
    report.expect(b"TaskDialogIndirect" in names,
                  "does not import TaskDialogIndirect from comctl32.dll")


def resource_table(pe, report):
    """{type: {id: data}}; every entry must be numeric and in English (United States) only."""
    table = {}
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id is None:
            report.problems.append(f"named resource type {kind.name}")
            continue
        for item in kind.directory.entries:
            if item.id is None:
                report.problems.append(f"named resource {item.name} of type {kind.id}")
                continue
            languages = [language.id for language in item.directory.entries]
            report.expect(languages == [ENGLISH_US],
                          f"resource {kind.id}/{item.id} has languages {languages}, not [1033]")
            data = item.directory.entries[0].data.struct
            table.setdefault(kind.id, {})[item.id] = pe.get_data(data.OffsetToData, data.Size)
    return table


def check_resource_set(table, report):
    for kind in sorted(table.keys() - EXPECTED_RESOURCES.keys()):
        report.problems.append(f"unexpected resource type {kind} (ids {sorted(table[kind])})")
    for kind, ids in EXPECTED_RESOURCES.items():
        found = sorted(table.get(kind, {}))
        report.expect(found == ids, f"resource type {kind} has ids {found}, expected {ids}")


def png_header(data):
    """(width, height, bit depth, colour type, interlace) of a PNG, or None."""
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        return None
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
    return width, height, depth, colour, interlace


def decode_rgba_png(data):
    """Pixels of an 8-bit RGBA, non-interlaced PNG as RGBA rows from the top."""
    width, height = struct.unpack(">II", data[16:24])
    pos, compressed = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            compressed += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw, stride, rows, previous = zlib.decompress(compressed), width * 4, [], bytearray(width * 4)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = previous[x]
            c = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return b"".join(rows)


def ico_images(ico):
    """The images of an .ico file, in directory order."""
    _, _, count = struct.unpack("<HHH", ico[:6])
    images = []
    for i in range(count):
        size, offset = struct.unpack("<II", ico[6 + 16 * i + 8:6 + 16 * i + 16])
        images.append(ico[offset:offset + size])
    return images


def check_icons(pe, table, icons_dir, report):
    group = table.get(RT_GROUP_ICON, {}).get(32512)
    images = table.get(RT_ICON, {})
    if group is None or len(group) < 6:
        report.problems.append("no icon group 32512")
        return
    reserved, kind, count = struct.unpack("<HHH", group[:6])
    if not report.expect((reserved, kind, count) == (0, 1, len(ICON_SIZES)),
                         f"icon group header is {(reserved, kind, count)}, expected (0, 1, 6)"):
        return
    with open(f"{icons_dir}/icon.ico", "rb") as source:
        source_images = ico_images(source.read())
    for i, size in enumerate(ICON_SIZES):
        width, height, colours, zero, planes, bits, length, icon_id = struct.unpack(
            "<BBBBHHIH", group[6 + 14 * i:6 + 14 * (i + 1)])
        entry = (width, height, colours, zero, planes, bits, icon_id)
        want = (size % 256, size % 256, 0, 0, 1, 32, i + 1)
        report.expect(entry == want, f"icon entry {i + 1} is {entry}, expected {want}")
        image = images.get(icon_id, b"")
        report.expect(length == len(image), f"icon entry {i + 1} gives {length} bytes, "
                                            f"its image has {len(image)}")
        header = png_header(image)
        if not report.expect(header is not None, f"icon image {icon_id} is not a PNG"):
            continue
        report.expect(header == (size, size, 8, 6, 0),
                      f"icon image {icon_id} is {header}, expected an 8-bit RGBA "
                      f"{size}x{size} PNG, not interlaced")
        report.expect(i < len(source_images) and image == source_images[i],
                      f"icon image {icon_id} differs from image {i + 1} of icon.ico")
    first = images.get(1, b"")
    if png_header(first) == (32, 32, 8, 6, 0):
        with open(f"{icons_dir}/window-icon.rgba", "rb") as rgba:
            window_icon = rgba.read()
        report.expect(decode_rgba_png(first) == window_icon,
                      "the first icon image decoded is not window-icon.rgba")
        report.expect(pe.__data__.find(window_icon) != -1,
                      "the program does not carry window-icon.rgba as its window icon")


def check_version(pe, table, version, report):
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if not report.expect(fixed is not None and 1 in table.get(RT_VERSION, {}),
                         "no version information"):
        return
    major, minor, patch = (int(part) for part in version.split("."))
    number = ((major << 16) | minor, patch << 16)
    fields = {
        "file version": ((fixed.FileVersionMS, fixed.FileVersionLS), number),
        "product version": ((fixed.ProductVersionMS, fixed.ProductVersionLS), number),
        "flags mask": (fixed.FileFlagsMask, 0x3F),
        "flags": (fixed.FileFlags, 0),
        "operating system": (fixed.FileOS, 0x40004),
        "file type": (fixed.FileType, 1),
        "file subtype": (fixed.FileSubtype, 0),
        "file date": ((fixed.FileDateMS, fixed.FileDateLS), (0, 0)),
    }
    for name, (found, want) in fields.items():
        report.expect(found == want, f"version {name} is {found}, expected {want}")
    strings, translations = [], []
    for info in pe.FileInfo[0] if pe.FileInfo else []:
        if info.Key == b"StringFileInfo":
            strings += [(table.LangID, list(table.entries.items())) for table in info.StringTable]
        elif info.Key == b"VarFileInfo":
            translations += [var.entry for var in info.Var]
    want_strings = [(b"000004b0", [(b"ProductVersion", version.encode()),
                                   (b"ProductName", b"Velmoria"),
                                   (b"FileDescription", b"Velmoria"),
                                   (b"FileVersion", version.encode())])]
    report.expect(strings == want_strings, f"version strings are {strings}, expected {want_strings}")
    report.expect(translations == [{b"Translation": "0x0000 0x04b0"}],
                  f"version translations are {translations}, expected language 0, code page 1200")


def check_manifest(table, report):
    text = table.get(RT_MANIFEST, {}).get(1)
    if not report.expect(text is not None, "no manifest"):
        return
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        report.problems.append(f"the manifest is not XML: {error}")
        return
    report.expect(root.tag == f"{{{ASM_V1}}}assembly" and root.get("manifestVersion") == "1.0",
                  f"manifest root is {root.tag} {root.attrib}")
    elements = [element.tag.split("}")[-1] for element in root.iter()]
    report.expect(elements == MANIFEST_ELEMENTS,
                  f"the manifest holds {elements}, not just the common-controls dependency, the "
                  "DPI awareness and the supported systems")
    identity = root.find(f"{{{ASM_V1}}}dependency/{{{ASM_V1}}}dependentAssembly/"
                         f"{{{ASM_V1}}}assemblyIdentity")
    report.expect(identity is not None and identity.attrib == COMMON_CONTROLS,
                  f"the dependency is {None if identity is None else identity.attrib}")
    settings = f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings/"
    for name, namespace, wanted in (("dpiAwareness", SETTINGS_2016, DPI_AWARENESS),
                                    ("dpiAware", SETTINGS_2005, DPI_AWARE)):
        found = root.findtext(f"{settings}{{{namespace}}}{name}")
        report.expect(found is not None and found.strip() == wanted,
                      f"the manifest's {name} is {found!r}, not {wanted!r}")
    systems = [element.get("Id", "").lower() for element in
               root.iterfind(f"{{{COMPATIBILITY}}}compatibility/{{{COMPATIBILITY}}}application/"
                             f"{{{COMPATIBILITY}}}supportedOS")]
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in systems]
    unknown = [guid for guid in systems if guid not in SUPPORTED_OS]
    report.expect(not missing and not unknown,
                  f"the manifest's supported systems lack {missing} and name unknown {unknown}")


def check(path, version, icons_dir):
    report = Report()
    pe = pefile.PE(path)
    check_header(pe, report)
    check_imports(pe, report)
    table = resource_table(pe, report)
    check_resource_set(table, report)
    check_icons(pe, table, icons_dir, report)
    check_version(pe, table, version, report)
    check_manifest(table, report)
    return report.problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe")
    parser.add_argument("--version", required=True, help="the program's version, major.minor.patch")
    parser.add_argument("--icons", required=True, help="the resources/icons folder")
    args = parser.parse_args()
    problems = check(args.exe, args.version, args.icons)
    for problem in problems:
        print(f"{args.exe}: {problem}")
    if not problems:
        print(f"{args.exe}: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
