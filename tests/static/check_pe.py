#!/usr/bin/env python3
"""Checks the shipped 32-bit ZUBW.exe without running it.

It must be a 32-bit (PE32) i386 GUI program that states Windows 2000 (5.0) as the oldest it
runs on, keeps ASLR and DEP, imports from Windows' known DLLs only and, from them, only functions
that Windows 2000 SP4 exports (the list in windows_imports.tsv, with where each fact comes from),
imports no network library nor names one it could load, has code that a Pentium Pro runs
(x86_floor.py: no MMX or SSE), has a manifest that every Windows from XP on takes
(check_manifest.py), and carries its icon at every size Windows asks for (as bitmaps that 2000
and XP draw), its Japanese version record and its hint, both of the project's version
(major.minor.patch, as in CMakeLists.txt).

Usage: check_pe.py ZUBW.exe VERSION   (exit status 1 and one line per fault when it is not so)
"""
import functools
import os
import re
import struct
import sys

import pefile

import check_manifest
import x86_floor

# Windows' known DLLs: the loader maps them from the system folder and never looks for them
# beside the program. Any other imported name is searched for in the program's folder first,
# so a file of that name planted there would run before our first line.
KNOWN_DLLS = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "ws2_32.dll",
}

# The libraries through which a program reaches the network: sockets, HTTP and URL downloads,
# name lookups, adapters. The readmes promise that the program uses none.
NETWORK_DLLS = ("ws2_32", "wsock32", "wininet", "winhttp", "urlmon", "dnsapi", "iphlpapi")

# Windows releases, oldest first, as windows_imports.tsv names them. The program must load on the
# first: a function it imports that came later stops it before its first line there.
WINDOWS = ("2000", "XP", "XP SP1", "XP SP2", "Vista", "7", "8", "8.1", "10 1507", "10 1607", "10 1703",
           "10 1709", "10 1803", "10 1809", "10 1903", "11")
FLOOR = "2000"
# The header's OS and subsystem version: Windows 2000 is 5.0. A newer one keeps older Windows
# from loading the program at all.
HEADER_VERSION = (5, 0)
IMPORT_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows_imports.tsv")
DYNAMIC_BASE = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"]
NX_COMPAT = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]

RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
LANG_JAPANESE = 0x411
VFT_APP = 1
VOS__WINDOWS32 = 4
STRING_TABLE = "041103A4"  # Japanese, code page 932
TRANSLATION = (0x0411, 932)
# Every size Windows asks for from 100 to 400 % scaling (the caption and the notification area
# take 16 to 64, the taskbar 24 to 48, Explorer 32 and 48), each a 32-bit bitmap with its mask:
# a PNG frame is drawn from Vista on only.
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
BITMAPINFOHEADER = struct.Struct("<IiiHH")  # size, width, height (with the mask), planes, bits
FIXED_STRINGS = {
    "ProductName": "ZUB Watch",
    "FileDescription": "ZUB Watch Application",
    "InternalName": "ZUBW",
    "OriginalFilename": "ZUBW.exe",
    "LegalTrademarks": "",
    "Comments": "",
}
# Their wording is ours to choose, but they must be there.
NAMED_STRINGS = ("CompanyName", "LegalCopyright")


def version_forms(version):
    """The project's version as the version record writes it ("1.0.0.0") and as the hint's
    first line shows it ("1.00": major, then minor in two digits)."""
    major, minor, patch = (int(part) for part in version.split("."))
    return (major, minor, patch, 0), "%d.%02d" % (major, minor)


def hint_first_line(version):
    """As the exe holds it: UTF-16 for the Unicode API."""
    return ("ZUB Watch %s\r\n" % version_forms(version)[1]).encode("utf-16-le")


def split_version(ms, ls):
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def dotted(numbers):
    return ".".join(map(str, numbers))


def resource(pe, kind, ident):
    """{language id: bytes} of the resource `kind`/`ident`."""
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for entry in directory.entries if directory else ():
        if entry.id != kind:
            continue
        for name in entry.directory.entries:
            if name.id == ident:
                return {language.id: pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                        for language in name.directory.entries}
    return {}


def import_entries(pe):
    """The static and the delay-load import entries."""
    return getattr(pe, "DIRECTORY_ENTRY_IMPORT", []) + getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])


def imported_dlls(pe):
    return [entry.dll.decode("ascii", "replace") for entry in import_entries(pe)]


def read_import_list(text, where=IMPORT_LIST):
    """({(DLL in lower case, function): oldest Windows}, the list's faults one line each) of the
    text of windows_imports.tsv."""
    floors, problems = {}, []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        place = "%s line %d" % (os.path.basename(where), number)
        fields = [field.strip() for field in line.split("\t")]
        if len(fields) != 4:
            problems.append("%s has %d tab-separated fields, not 4 (DLL, function, Windows, source)" % (
                place, len(fields)))
            continue
        dll, function, windows, source = fields
        faults = []
        if dll.lower() not in KNOWN_DLLS:
            faults.append("%r is not a DLL the program may import (%s)" % (dll, ", ".join(sorted(KNOWN_DLLS))))
        if not function or " " in function:
            faults.append("%r is not a function name" % function)
        elif (dll.lower(), function) in floors:
            faults.append("%s of %s is listed twice" % (function, dll))
        if windows not in WINDOWS:
            faults.append("%r is not one of the Windows names %s" % (windows, ", ".join(WINDOWS)))
        if not source:
            faults.append("%s has no source" % function)
        problems += ["%s: %s" % (place, fault) for fault in faults]
        if not faults:
            floors[(dll.lower(), function)] = windows
    return floors, problems


@functools.lru_cache(maxsize=None)
def import_list():
    """read_import_list of windows_imports.tsv, read once however many images are checked."""
    with open(IMPORT_LIST, encoding="utf-8") as file:
        return read_import_list(file.read())


def check_imports(pe, floors):
    """Every function imported, by name and no newer than the floor."""
    problems = []
    for entry in import_entries(pe):
        dll = entry.dll.decode("ascii", "replace")
        for imported in entry.imports:
            if imported.import_by_ordinal or imported.name is None:
                problems.append("imports ordinal %d from %s, for which the import list cannot vouch" % (
                    imported.ordinal, dll))
                continue
            name = imported.name.decode("ascii", "replace")
            windows = floors.get((dll.lower(), name))
            if windows is None:
                problems.append("imports %s from %s, which the import list does not know" % (name, dll))
            elif WINDOWS.index(windows) > WINDOWS.index(FLOOR):
                problems.append("imports %s from %s, which Windows has only from %s on (floor: %s)" % (
                    name, dll, windows, FLOOR))
    return problems


def check_network(pe, data):
    """No network library imported, whatever the case of its name, nor named anywhere in the
    image, as ANSI or UTF-16, as a library loaded at run time would be."""
    problems = []
    for dll in imported_dlls(pe):
        if re.sub(r"\.dll$", "", dll.lower()) in NETWORK_DLLS:
            problems.append("imports %s, a network library" % dll)
    for name in NETWORK_DLLS:
        for encoding in ("ascii", "utf-16-le"):
            if re.search(re.escape(name.encode(encoding)), data, re.IGNORECASE):
                problems.append("names %s (%s), a network library it could load" % (name, encoding))
    return problems


def check_header(pe):
    header = pe.OPTIONAL_HEADER
    problems = []
    for what, found in (("OS", (header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion)),
                        ("subsystem", (header.MajorSubsystemVersion, header.MinorSubsystemVersion))):
        if found != HEADER_VERSION:
            problems.append("%s version is %s, not %s (Windows %s)" % (
                what, dotted(found), dotted(HEADER_VERSION), FLOOR))
    for flag, name, what in ((DYNAMIC_BASE, "DYNAMIC_BASE", "ASLR"), (NX_COMPAT, "NX_COMPAT", "DEP")):
        if not header.DllCharacteristics & flag:
            problems.append("DllCharacteristics %#x lack %s: no %s where Windows has it" % (
                header.DllCharacteristics, name, what))
    return problems


def icon_image_problems(image, size):
    """A frame that Windows 2000 and XP draw: a 32-bit bitmap of `size` pixels with its mask."""
    if image.startswith(PNG_SIGNATURE):
        return ["the %d px icon image is a PNG, which Windows before Vista cannot draw" % size]
    if len(image) < BITMAPINFOHEADER.size:
        return ["the %d px icon image is %d bytes, too short for a bitmap" % (size, len(image))]
    header, width, height, _, bits = BITMAPINFOHEADER.unpack_from(image)
    if (header, width, height, bits) != (40, size, 2 * size, 32):
        return ["the %d px icon image is not a 32-bit bitmap of that size with its mask "
                "(header %d bytes, %d x %d, %d bits)" % (size, header, width, height, bits)]
    return []


def check_icon(pe):
    groups = resource(pe, RT_GROUP_ICON, 1)
    if not groups:
        return ["no icon group with id 1"]
    problems = []
    for group in groups.values():
        _, kind, count = struct.unpack_from("<HHH", group)
        sizes = set()
        for i in range(count):
            width, height, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            sizes.add((width or 256, height or 256))
            images = resource(pe, RT_ICON, icon_id)
            if not images:
                problems.append("icon group 1 names image %d, which is missing" % icon_id)
            for image in images.values():
                problems += icon_image_problems(image, width or 256)
        if kind != 1:
            problems.append("icon group 1 is not an icon group (type %d)" % kind)
        for size in ICON_SIZES:
            if (size, size) not in sizes:
                problems.append("icon group 1 has no %d x %d image (has %s)" % (
                    size, size, ", ".join("%dx%d" % s for s in sorted(sizes)) or "none"))
    return problems


def check_version(pe, version):
    versions = resource(pe, RT_VERSION, 1)
    if not versions:
        return ["no version record with id 1"]
    problems = []
    if LANG_JAPANESE not in versions:
        problems.append("the version record is filed under language %s, not Japanese (%#x)" % (
            ", ".join("%#x" % language for language in versions), LANG_JAPANESE))
    expected, _ = version_forms(version)
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not fixed:
        problems.append("the version record has no fixed file information")
    else:
        fixed = fixed[0]
        for what, found in (("file", split_version(fixed.FileVersionMS, fixed.FileVersionLS)),
                            ("product", split_version(fixed.ProductVersionMS, fixed.ProductVersionLS))):
            if found != expected:
                problems.append("fixed %s version is %s, not %s" % (what, dotted(found), dotted(expected)))
        if fixed.FileType != VFT_APP:
            problems.append("file type is %d, not an application (VFT_APP, %d)" % (fixed.FileType, VFT_APP))
        if fixed.FileOS != VOS__WINDOWS32:
            problems.append("file OS is %#x, not 32-bit Windows (VOS__WINDOWS32, %#x)" % (
                fixed.FileOS, VOS__WINDOWS32))

    strings, translations = None, []
    for info in (pe.FileInfo[0] if getattr(pe, "FileInfo", None) else []):
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                if table.LangID.decode().upper() == STRING_TABLE:
                    strings = {key.decode(): value.decode() for key, value in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                pairs = var.entry.get(b"Translation", "").split()
                translations += [(int(pairs[i], 16), int(pairs[i + 1], 16)) for i in range(0, len(pairs) - 1, 2)]
    if strings is None:
        problems.append("no string table %s (Japanese, code page 932) in the version record" % STRING_TABLE)
    else:
        text = dotted(expected)
        wanted = dict(FIXED_STRINGS, FileVersion=text, ProductVersion=text)
        for name, value in wanted.items():
            if strings.get(name) != value:
                problems.append("version string %s is %r, not %r" % (name, strings.get(name), value))
        for name in NAMED_STRINGS:
            if not strings.get(name):
                problems.append("version string %s is missing or empty" % name)
    if TRANSLATION not in translations:
        problems.append("the version record's translations %s lack %04x/%d" % (
            ["%04x/%d" % t for t in translations], *TRANSLATION))
    return problems


def check(data, version):
    """The image's faults, one line each; empty when there is none."""
    try:
        pe = pefile.PE(data=bytes(data))
    except pefile.PEFormatError as error:
        return ["not a readable PE image: %s" % error.value]
    problems = []
    magic = pe.OPTIONAL_HEADER.Magic
    if magic != pefile.OPTIONAL_HEADER_MAGIC_PE:
        problems.append("not PE32 (optional header magic %#x: PE32+ is 64-bit)" % magic)
    machine = pe.FILE_HEADER.Machine
    if machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        problems.append("machine is %#x, not i386 (%#x)" % (machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]))
    gui = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]
    if pe.OPTIONAL_HEADER.Subsystem != gui:
        problems.append("subsystem is %d, not the Windows GUI (%d)" % (pe.OPTIONAL_HEADER.Subsystem, gui))
    problems += check_header(pe)
    for dll in imported_dlls(pe):
        if dll.lower() not in KNOWN_DLLS:
            problems.append("imports %s, which is not one of Windows' known DLLs" % dll)
    problems += check_network(pe, bytes(data))
    floors, list_problems = import_list()
    problems += list_problems + check_imports(pe, floors)
    if magic == pefile.OPTIONAL_HEADER_MAGIC_PE and machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        problems += x86_floor.check(pe, bytes(data))
    problems += check_icon(pe)
    problems += check_version(pe, version)
    problems += check_manifest.check(list(resource(pe, RT_MANIFEST, 1).values()), dotted(version_forms(version)[0]))
    if hint_first_line(version) not in data:
        problems.append("the hint's first line %r is not in the image" % hint_first_line(version).decode("utf-16-le"))
    return problems


def report(subject, problems, passed):
    """Prints each problem, or the one line of what passed; the exit status that follows."""
    for problem in problems:
        print("%s: %s" % (subject, problem))
    if not problems:
        print("%s: %s" % (subject, passed))
    return 1 if problems else 0


def main(argv):
    args = argv[1:]
    if len(args) != 2:
        print(__doc__.strip().split("Usage: ")[1], file=sys.stderr)
        return 2
    path, version = args
    with open(path, "rb") as file:
        problems = check(file.read(), version)
    return report(path, problems, "PE32 i386 GUI for Windows %s (%s) with ASLR and DEP, imports from known DLLs "
                                  "only and none newer than Windows %s, no network library, code for a Pentium Pro, manifest, icon at %s px, "
                                  "version record and hint of %s" % (
                                      FLOOR, dotted(HEADER_VERSION), FLOOR,
                                      ", ".join(map(str, ICON_SIZES)), version))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
