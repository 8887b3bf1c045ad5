#!/usr/bin/env python3
"""Checks the shipped 32-bit ZUBW.exe without running it.

It must be a 32-bit (PE32) i386 GUI program that needs no DLL beyond those every
Windows has, and carry its icon and its Japanese version record.

Usage: check_pe.py ZUBW.exe   (exit status 1 and one line per fault when it is not so)
"""
import struct
import sys

MACHINE_I386 = 0x14C
PE32_MAGIC = 0x10B
SUBSYSTEM_WINDOWS_GUI = 2
RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
DIR_IMPORT, DIR_RESOURCE, DIR_DELAY_IMPORT = 1, 2, 13

# Windows' known DLLs that the program imports: Windows loads these from the system folder
# only, never from the program's folder; anything else is loaded at run time by full path.
SYSTEM_DLLS = {"gdi32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll"}
# The C runtime's API sets are Windows' own too.
SYSTEM_DLL_PREFIXES = ("api-ms-win-",)

EXPECTED_STRINGS = {
    "ProductName": "ZUB Watch",
    "FileDescription": "ZUB Watch Application",
    "FileVersion": "1.0.0.0",
    "ProductVersion": "1.0.0.0",
    "InternalName": "ZUBW",
    "OriginalFilename": "ZUBW.exe",
}
STRING_TABLE = "041103A4"  # Japanese, code page 932
TRANSLATION = (0x0411, 932)
FIXED_FILE_VERSION = (1, 0, 0, 0)
ICON_SIZES = (16, 32)


class PeError(Exception):
    """The file is not a PE image this reader can follow."""


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = pe + 4
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        self.magic = self.u16(optional)
        if self.magic == PE32_MAGIC:
            self.subsystem = self.u16(optional + 68)
            directory_count, directories = self.u32(optional + 92), optional + 96
        elif self.magic == 0x20B:
            self.subsystem = self.u16(optional + 68)
            directory_count, directories = self.u32(optional + 108), optional + 112
        else:
            raise PeError("unknown optional header magic %#x" % self.magic)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i)
                            for i in range(min(directory_count, 16))]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, virtual_size, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((address, max(virtual_size, raw_size), raw_offset, raw_size))

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset(self, rva):
        for address, size, raw_offset, raw_size in self.sections:
            if address <= rva < address + size:
                if rva - address >= raw_size:
                    raise PeError("RVA %#x lies outside the file" % rva)
                return raw_offset + rva - address
        raise PeError("RVA %#x is in no section" % rva)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def c_string(self, rva):
        start = self.offset(rva)
        end = self.data.index(b"\0", start)
        return self.data[start:end].decode("ascii", "replace")

    def imported_dlls(self):
        names = []
        rva, _ = self.directory(DIR_IMPORT)
        if rva:
            at = self.offset(rva)
            while True:
                lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
                if not (lookup or name or thunks):
                    break
                names.append(self.c_string(name))
                at += 20
        rva, _ = self.directory(DIR_DELAY_IMPORT)
        if rva:
            at = self.offset(rva)
            while True:
                fields = struct.unpack_from("<8I", self.data, at)
                if not any(fields):
                    break
                names.append(self.c_string(fields[1]))
                at += 32
        return names

    def resources(self):
        """{(type, name): {language: bytes}} for every resource with a numeric type."""
        rva, _ = self.directory(DIR_RESOURCE)
        if not rva:
            return {}
        base = self.offset(rva)

        def entries(table):
            named, numbered = struct.unpack_from("<HH", self.data, base + table + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + table + 16 + 8 * i)
                if ident & 0x80000000:
                    length = self.u16(base + (ident & 0x7FFFFFFF))
                    start = base + (ident & 0x7FFFFFFF) + 2
                    ident = self.data[start:start + 2 * length].decode("utf-16-le")
                yield ident, target

        found = {}
        for kind, names in entries(0):
            if not names & 0x80000000:
                continue
            for name, languages in entries(names & 0x7FFFFFFF):
                if not languages & 0x80000000:
                    continue
                for language, leaf in entries(languages & 0x7FFFFFFF):
                    if leaf & 0x80000000:
                        continue
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    found.setdefault((kind, name), {})[language] = self.data[start:start + size]
        return found


def version_blocks(data, at=0, end=None):
    """Yields (key, value bytes, value type, children start, block end) for the blocks of a
    version record from `at` to `end` (the whole record when `end` is None)."""
    end = len(data) if end is None else end
    while at + 6 <= end:
        length, value_length, value_type = struct.unpack_from("<HHH", data, at)
        if length == 0:
            break
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        # A text value counts its length in characters, a binary one in bytes.
        value_size = value_length * 2 if value_type == 1 else value_length
        value = data[value_at:value_at + value_size]
        children = (value_at + value_size + 3) & ~3
        yield key, value, value_type, children, at + length
        at = (at + length + 3) & ~3


def check_version(record):
    problems = []
    blocks = list(version_blocks(record))
    if not blocks or blocks[0][0] != "VS_VERSION_INFO":
        return ["the version record does not start with VS_VERSION_INFO"]
    _, fixed, _, children, end = blocks[0]
    if len(fixed) < 52 or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        problems.append("the version record has no fixed file information")
    else:
        ms, ls = struct.unpack_from("<II", fixed, 8)
        version = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        if version != FIXED_FILE_VERSION:
            problems.append("fixed file version is %s, not %s" % (
                ".".join(map(str, version)), ".".join(map(str, FIXED_FILE_VERSION))))

    strings, translations = None, []
    for key, _, _, info_children, info_end in version_blocks(record, children, end):
        for name, value, _, table_children, table_end in version_blocks(record, info_children, info_end):
            if key == "StringFileInfo" and name.upper() == STRING_TABLE:
                strings = {string: text.decode("utf-16-le").rstrip("\0")
                           for string, text, _, _, _ in version_blocks(record, table_children, table_end)}
            elif key == "VarFileInfo" and name == "Translation":
                translations += [struct.unpack_from("<HH", value, i) for i in range(0, len(value) - 3, 4)]
    if strings is None:
        problems.append("no string table %s (Japanese, code page 932) in the version record" % STRING_TABLE)
    else:
        for name, expected in EXPECTED_STRINGS.items():
            if strings.get(name) != expected:
                problems.append("version string %s is %r, not %r" % (name, strings.get(name), expected))
    if TRANSLATION not in translations:
        problems.append("the version record's translations %s lack %04x/%d" % (
            ["%04x/%d" % t for t in translations], *TRANSLATION))
    return problems


LANG_JAPANESE = 0x411


def check_icon(resources):
    groups = resources.get((RT_GROUP_ICON, 1))
    if not groups:
        return ["no icon group with id 1"]
    problems = []
    for language, group in groups.items():
        _, kind, count = struct.unpack_from("<HHH", group)
        sizes = set()
        for i in range(count):
            width, height, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            width, height = width or 256, height or 256
            sizes.add((width, height))
            if (RT_ICON, icon_id) not in resources:
                problems.append("icon group 1 names image %d, which is missing" % icon_id)
        if kind != 1:
            problems.append("icon group 1 is not an icon group (type %d)" % kind)
        for size in ICON_SIZES:
            if (size, size) not in sizes:
                problems.append("icon group 1 has no %d x %d image (has %s)" % (
                    size, size, ", ".join("%dx%d" % s for s in sorted(sizes)) or "none"))
    return problems


def check(data):
    """Every fault of the image, one line each; empty when there is none."""
    try:
        image = PeImage(data)
    except (PeError, struct.error, ValueError, IndexError) as error:
        return ["not a readable PE image: %s" % error]
    problems = []
    if image.magic != PE32_MAGIC:
        problems.append("not PE32 (optional header magic %#x: PE32+ is 64-bit)" % image.magic)
    if image.machine != MACHINE_I386:
        problems.append("machine is %#x, not i386 (%#x)" % (image.machine, MACHINE_I386))
    if image.subsystem != SUBSYSTEM_WINDOWS_GUI:
        problems.append("subsystem is %d, not the Windows GUI (%d)" % (image.subsystem, SUBSYSTEM_WINDOWS_GUI))
    try:
        for dll in image.imported_dlls():
            name = dll.lower()
            if name not in SYSTEM_DLLS and not name.startswith(SYSTEM_DLL_PREFIXES):
                problems.append("imports %s, which is not a Windows system DLL" % dll)
        resources = image.resources()
    except (PeError, struct.error, ValueError, IndexError) as error:
        return problems + ["unreadable import or resource tables: %s" % error]
    problems += check_icon(resources)
    versions = resources.get((RT_VERSION, 1))
    if not versions:
        problems.append("no version record with id 1")
    else:
        if LANG_JAPANESE not in versions:
            problems.append("the version record is filed under language %s, not Japanese (%#x)" % (
                ", ".join("%#x" % language for language in versions), LANG_JAPANESE))
        for record in versions.values():
            problems += check_version(record)
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with open(argv[1], "rb") as file:
        problems = check(file.read())
    for problem in problems:
        print("%s: %s" % (argv[1], problem))
    if not problems:
        print("%s: PE32 i386 GUI, system DLLs only, icon and version record as shipped" % argv[1])
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
