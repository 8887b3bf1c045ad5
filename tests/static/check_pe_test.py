#!/usr/bin/env python3
"""The checks of check_pe.py against faults: copies of the shipped ZUBW.exe, each with one
fault written into it, must each be rejected for that fault; the exe itself must pass. The
import list must be well formed, and each fault of one of its lines reported; so must each
rule of the manifest, broken in its text.

Usage: check_pe_test.py ZUBW.exe VERSION
"""
import os
import struct
import sys
import unittest

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_manifest  # noqa: E402
import check_pe  # noqa: E402
import x86_floor  # noqa: E402

EXE, VERSION = None, None


def utf16(text):
    return text.encode("utf-16-le")


def replace_all(old, new):
    assert len(old) == len(new)

    def fault(data, pe):
        assert old in data, "%r is not in the image" % old
        return data.replace(old, new)
    return fault


def set_field(structure, field, value):
    """A header or version field set through pefile, which writes the image back."""
    def fault(data, pe):
        target = structure(pe)
        setattr(target[0] if isinstance(target, list) else target, field, value)
        return bytearray(pe.write())
    return fault


def import_named(new_name, pick):
    """The imported DLL chosen by `pick` from those at least as long as the new name is
    renamed to it."""
    def fault(data, pe):
        entries = [e for e in pe.DIRECTORY_ENTRY_IMPORT if len(e.dll) >= len(new_name)]
        entry = pick(entries)
        pe.set_bytes_at_rva(entry.struct.Name, new_name.encode().ljust(len(entry.dll) + 1, b"\0"))
        return bytearray(pe.write())
    return fault


def function_named(new_name, dll):
    """The first function imported from `dll` whose name is at least as long as the new name
    is renamed to it in the hint/name table."""
    def fault(data, pe):
        entry = next(e for e in pe.DIRECTORY_ENTRY_IMPORT if e.dll.decode().lower() == dll.lower())
        imported = next(i for i in entry.imports if i.name and len(i.name) >= len(new_name))
        data[imported.name_offset:imported.name_offset + len(imported.name) + 1] = \
            new_name.encode().ljust(len(imported.name) + 1, b"\0")
        return data
    return fault


def imported_by_ordinal(data, pe):
    """The first import's lookup entry names ordinal 1 instead of a function."""
    thunk = pe.DIRECTORY_ENTRY_IMPORT[0].imports[0].struct_table
    thunk.AddressOfData = 0x80000001
    return bytearray(pe.write())


def delay_loaded(function, dll):
    """A delay-load table, written into the slack at the end of a section, that imports
    `function` from `dll`, one the exe imports statically."""
    def fault(data, pe):
        dll_name = next(e for e in pe.DIRECTORY_ENTRY_IMPORT if e.dll.decode().lower() == dll.lower()).struct.Name
        index, section = max(enumerate(pe.sections), key=lambda s: s[1].SizeOfRawData - s[1].Misc_VirtualSize)
        start = (section.Misc_VirtualSize + 3) & ~3
        thunks = start + 64  # one descriptor and the empty one that ends the table
        module, hint_name = thunks + 8, thunks + 12
        name = struct.pack("<H", 0) + function.encode() + b"\0"
        end = hint_name + len(name)
        assert end <= section.SizeOfRawData, "no room for a delay-load table"
        rva = section.VirtualAddress
        descriptor = struct.pack("<8I", 1, dll_name, rva + module, rva + thunks, rva + thunks, 0, 0, 0)
        table = descriptor + bytes(32) + struct.pack("<3I", rva + hint_name, 0, 0) + name
        data[section.PointerToRawData + start:section.PointerToRawData + end] = table
        edited = pefile.PE(data=bytes(data))
        edited.sections[index].Misc_VirtualSize = end
        delay = edited.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]]
        delay.VirtualAddress, delay.Size = rva + start, 64
        return bytearray(edited.write())
    return fault


def header_flag_cleared(flag):
    def fault(data, pe):
        pe.OPTIONAL_HEADER.DllCharacteristics &= ~flag
        return bytearray(pe.write())
    return fault


def instruction_replaced(new):
    """The first instruction of the compiled code as long as `new` is overwritten with it."""
    def fault(data, pe):
        code = x86_floor.compiled_code(pe, bytes(data))
        for (address, _, _), (following, _, _) in zip(code, code[1:]):
            if following - address == len(new):
                at = pe.get_offset_from_rva(address - pe.OPTIONAL_HEADER.ImageBase)
                data[at:at + len(new)] = new
                return data
        raise AssertionError("no instruction of %d bytes" % len(new))
    return fault


def icon_group_entry(size, new_size):
    def fault(data, pe):
        group = next(iter(check_pe.resource(pe, check_pe.RT_GROUP_ICON, 1).values()))
        at = data.find(group)
        count = struct.unpack_from("<H", data, at + 4)[0]
        for i in range(count):
            entry = at + 6 + 14 * i
            if data[entry] == size:
                data[entry] = data[entry + 1] = new_size
                return data
        raise AssertionError("no %d px image to change" % size)
    return fault


def icon_image_made_png(size):
    """The image of `size` pixels begins as a PNG does, as an editor saving frames compressed writes it."""
    def fault(data, pe):
        group = next(iter(check_pe.resource(pe, check_pe.RT_GROUP_ICON, 1).values()))
        count = struct.unpack_from("<H", group, 4)[0]
        for i in range(count):
            width, _, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            if width == size:
                image = next(iter(check_pe.resource(pe, check_pe.RT_ICON, icon_id).values()))
                at = data.find(image)
                data[at:at + len(check_pe.PNG_SIGNATURE)] = check_pe.PNG_SIGNATURE
                return data
        raise AssertionError("no %d px image to change" % size)
    return fault


def us_english_translation(data, pe):
    at = data.find(struct.pack("<HH", 0x411, 932), data.find(utf16("Translation")))
    assert at > 0, "no 0411/932 translation to change"
    struct.pack_into("<HH", data, at, 0x409, 1252)
    return data


def no_manifest(data, pe):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == check_pe.RT_MANIFEST:
            entry.struct.Name = 25
    return bytearray(pe.write())


def version_filed_in_english(data, pe):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == check_pe.RT_VERSION:
            entry.directory.entries[0].directory.entries[0].struct.Name = 0x409
    return bytearray(pe.write())


def hint_of_another_version(data, pe):
    line = check_pe.hint_first_line(VERSION)
    last_digit = "0\r\n".encode("utf-16-le")
    assert line.endswith(last_digit)
    return data.replace(line, line[: -len(last_digit)] + "9\r\n".encode("utf-16-le"))


def optional_header(pe):
    return pe.OPTIONAL_HEADER


def fixed_info(pe):
    return pe.VS_FIXEDFILEINFO


# (what is wrong, how to make it so, words the report must hold)
FAULTS = [
    ("64-bit optional header", set_field(optional_header, "Magic", 0x20B), "not PE32"),
    ("x86-64 machine", set_field(lambda pe: pe.FILE_HEADER, "Machine", 0x8664), "not i386"),
    ("console subsystem", set_field(optional_header, "Subsystem", 3), "subsystem is 3"),
    ("a mingw runtime DLL", import_named("libgcc.dll", lambda e: max(e, key=lambda x: len(x.dll))),
     "imports libgcc.dll"),
    ("the sound's library imported", import_named("winmm.dll", lambda e: e[0]), "imports winmm.dll"),
    ("a Vista function imported", function_named("GetTickCount64", "KERNEL32.dll"),
     "imports GetTickCount64 from KERNEL32.dll, which Windows has only from Vista on (floor: 2000)"),
    ("a Vista function delay-loaded", delay_loaded("GetTickCount64", "KERNEL32.dll"),
     "imports GetTickCount64 from KERNEL32.dll, which Windows has only from Vista on"),
    ("a per-monitor DPI function imported", function_named("GetDpiForWindow", "USER32.dll"),
     "imports GetDpiForWindow from USER32.dll, which Windows has only from 10 1607 on"),
    ("a function the import list does not know", function_named("ZubMadeUp", "KERNEL32.dll"),
     "imports ZubMadeUp from KERNEL32.dll, which the import list does not know"),
    ("an import by ordinal", imported_by_ordinal, "imports ordinal 1 from"),
] + [
    # Each network library imported under the name a linker may write, whatever its case.
    ("%s imported" % dll, import_named(dll, lambda e: max(e, key=lambda x: len(x.dll))),
     "imports %s, a network library" % dll)
    for dll in ("WS2_32.dll", "wsock32.dll", "WININET.dll", "winhttp.dll", "urlmon.dll", "DNSAPI.dll",
                "iphlpapi.dll")
] + [
    # A library loaded by name at run time, as the sound's library is.
    ("a network library named for loading", replace_all(b"dwmapi.dll", b"DnsApi.dll"),
     "names dnsapi (ascii), a network library"),
    ("a network library named in UTF-16", replace_all(utf16("Comments"), utf16("wininet\0")),
     "names wininet (utf-16-le), a network library"),
    ("OS version 6.0", set_field(optional_header, "MajorOperatingSystemVersion", 6), "OS version is 6.0, not 5.0"),
    ("subsystem version 6.0", set_field(optional_header, "MajorSubsystemVersion", 6),
     "subsystem version is 6.0, not 5.0"),
    ("ASLR off", header_flag_cleared(check_pe.DYNAMIC_BASE), "lack DYNAMIC_BASE"),
    ("DEP off", header_flag_cleared(check_pe.NX_COMPAT), "lack NX_COMPAT"),
    # What -msse2 or a newer -march would bring in. The exception tables at the end of .text
    # read as an SSE instruction too; the shipped exe passing shows they are left out.
    ("SSE code", instruction_replaced(b"\x0f\x57\xc0"), "code uses SSE"),  # xorps %xmm0,%xmm0
    ("MMX code", instruction_replaced(b"\x0f\xef\xc0"), "code uses MMX"),  # pxor %mm0,%mm0
    ("a popcnt", instruction_replaced(b"\xf3\x0f\xb8\xc0"), "code uses bit-manipulation"),  # popcnt %eax,%eax
    ("no 32 px icon", icon_group_entry(32, 48), "no 32 x 32 image"),
    ("no 16 px icon", icon_group_entry(16, 24), "no 16 x 16 image"),
] + [
    ("no %d px icon" % size, icon_group_entry(size, 128), "no %d x %d image" % (size, size))
    for size in (20, 24, 40, 48, 64)
] + [
    ("a PNG icon frame", icon_image_made_png(48), "the 48 px icon image is a PNG"),
    ("version record filed in US English", version_filed_in_english, "not Japanese"),
    ("no manifest", no_manifest, "0 manifests with id 1"),
    ("US English string table", replace_all(utf16("041103A4"), utf16("040904B0")), "no string table 041103A4"),
    ("another product name", replace_all(utf16("ZUB Watch"), utf16("ZUB Wotch")), "ProductName"),
    ("another internal name", replace_all(utf16("ZUBW\0"), utf16("ZUBX\0")), "InternalName"),
    ("another file version text", replace_all(utf16("FileVersion\0\0") + utf16("1"),
                                              utf16("FileVersion\0\0") + utf16("7")), "FileVersion"),
    ("no LegalTrademarks", replace_all(utf16("LegalTrademarks"), utf16("LegalTrademarkz")), "LegalTrademarks"),
    ("no Comments", replace_all(utf16("Comments"), utf16("Commentz")), "Comments"),
    ("no CompanyName", replace_all(utf16("CompanyName"), utf16("CompanyNamz")), "CompanyName is missing"),
    ("no LegalCopyright", replace_all(utf16("LegalCopyright"), utf16("LegalCopyrighz")), "LegalCopyright is missing"),
    ("US English translation", us_english_translation, "translations"),
    ("fixed file version 2.0", set_field(fixed_info, "FileVersionMS", 0x20000), "fixed file version is 2.0."),
    ("fixed product version 2.0", set_field(fixed_info, "ProductVersionMS", 0x20000), "fixed product version is 2.0."),
    ("a DLL's file type", set_field(fixed_info, "FileType", 2), "file type is 2"),
    ("NT-only file OS", set_field(fixed_info, "FileOS", 0x40004), "file OS is 0x40004"),
    ("the hint of another version", hint_of_another_version, "hint's first line"),
    ("not a PE file at all", lambda data, pe: bytearray(b"ZM") + data[2:], "not a readable PE image"),
]


class CheckPeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as file:
            cls.shipped = file.read()

    def test_the_shipped_exe_passes(self):
        self.assertEqual(check_pe.check(self.shipped, VERSION), [])

    def test_each_fault_is_reported(self):
        for name, make, words in FAULTS:
            with self.subTest(fault=name):
                faulty = bytes(make(bytearray(self.shipped), pefile.PE(data=self.shipped)))
                problems = check_pe.check(faulty, VERSION)
                self.assertTrue(any(words in problem for problem in problems),
                                "%r not among %s" % (words, problems))

    def test_another_project_version_is_reported_everywhere_it_shows(self):
        major, minor, patch = (int(part) for part in VERSION.split("."))
        other = "%d.%d.%d" % (major, minor + 1, patch)
        problems = "\n".join(check_pe.check(self.shipped, other))
        for place in ("fixed file version", "fixed product version", "FileVersion", "ProductVersion",
                      "hint's first line"):
            self.assertIn(place, problems)


class ImportListTest(unittest.TestCase):
    def test_the_import_list_is_well_formed(self):
        with open(check_pe.IMPORT_LIST, encoding="utf-8") as file:
            self.assertEqual(check_pe.read_import_list(file.read())[1], [])

    def test_each_fault_of_a_line_is_reported_and_the_line_vouches_for_nothing(self):
        # (what is wrong, the list's lines, words the report must hold, functions still vouched for)
        for name, text, words, kept in [
            ("no source", "kernel32.dll\tSleep\t2000\t", "Sleep has no source", 0),
            ("a Windows name not in the list", "kernel32.dll\tSleep\tWindows 2000\tLearn",
             "'Windows 2000' is not one of the Windows names", 0),
            ("a DLL the exe may not import", "kernel33.dll\tSleep\t2000\tLearn",
             "'kernel33.dll' is not a DLL the program may import", 0),
            ("a field missing", "kernel32.dll\tSleep\t2000", "3 tab-separated fields", 0),
            ("spaces for tabs", "kernel32.dll Sleep 2000 Learn", "1 tab-separated fields", 0),
            ("a function twice", "kernel32.dll\tSleep\t2000\tLearn\nKERNEL32.dll\tSleep\tXP\tLearn",
             "Sleep of KERNEL32.dll is listed twice", 1),
        ]:
            with self.subTest(fault=name):
                floors, problems = check_pe.read_import_list("# DLL\tfunction\tWindows\tsource\n" + text)
                self.assertTrue(any(words in problem for problem in problems), "%r not among %s" % (words, problems))
                self.assertEqual(len(floors), kept)


TRUST_V2 = '<trustInfo xmlns="urn:schemas-microsoft-com:asm.v2">'

# The manifest's faults: (what is wrong, text replaced, its replacement, words the report must hold)
MANIFEST_FAULTS = [
    ("trustInfo in the manifest's own namespace, which XP refuses", TRUST_V2, "<trustInfo>", "XP refuses"),
    ("a namespace declared twice on one element (KB921337)", TRUST_V2,
     '<trustInfo xmlns="urn:schemas-microsoft-com:asm.v2" xmlns:v2="urn:schemas-microsoft-com:asm.v2">',
     "declares more than one namespace"),
    ("two namespaces declared on one element", TRUST_V2,
     '<trustInfo xmlns="urn:schemas-microsoft-com:asm.v2" xmlns:asmv3="urn:schemas-microsoft-com:asm.v3">',
     "declares more than one namespace"),
    ("elevation asked for", 'level="asInvoker"', 'level="requireAdministrator"', "not asInvoker"),
    ("uiAccess asked for", 'uiAccess="false"', 'uiAccess="true"', "not asInvoker"),
    ("Windows 10 not named", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{00000000-0000-0000-0000-000000000000}",
     "Windows 10 and 11"),
    ("not DPI-aware", ">true</dpiAware>", ">false</dpiAware>", "dpiAware true"),
    ("per monitor, version 1", "PerMonitorV2, System", "PerMonitor", "not PerMonitorV2 then System"),
    ("a 64-bit identity", 'processorArchitecture="x86"', 'processorArchitecture="amd64"', "processorArchitecture"),
    ("another version", 'version="%s"', 'version="9.9.9.9"', "assemblyIdentity version"),
    ("not XML", "</assembly>", "</assembly", "not well-formed"),
]


def version_four():
    return VERSION + ".0"


class CheckManifestTest(unittest.TestCase):
    """The manifest's rules, each broken in a copy of the shipped manifest's text."""
    @classmethod
    def setUpClass(cls):
        found = list(check_pe.resource(pefile.PE(EXE), check_pe.RT_MANIFEST, 1).values())
        assert len(found) == 1, "the shipped exe holds %d manifests" % len(found)
        cls.manifest = found[0]
        cls.text = cls.manifest.decode("utf-8")

    def test_the_shipped_manifest_passes(self):
        self.assertEqual(check_manifest.check([self.manifest], version_four()), [])

    def test_each_fault_is_reported(self):
        for name, old, new, words in MANIFEST_FAULTS:
            with self.subTest(fault=name):
                old = old.replace("%s", version_four())
                self.assertIn(old, self.text)
                problems = check_manifest.check_text(self.text.replace(old, new).encode("utf-8"), version_four())
                self.assertTrue(any(words in problem for problem in problems), "%r not among %s" % (words, problems))

if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__.strip().split("Usage: ")[1], file=sys.stderr)
        sys.exit(2)
    EXE, VERSION = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
