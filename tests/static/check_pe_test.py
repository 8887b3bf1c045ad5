#!/usr/bin/env python3
"""The checks of check_pe.py against faults: copies of the shipped ZUBW.exe, each with one
fault written into it, must each be rejected for that fault; the exe itself must pass.

Usage: check_pe_test.py ZUBW.exe
"""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_pe  # noqa: E402

EXE = None


def utf16(text):
    return text.encode("utf-16-le")


def replace_all(old, new):
    assert len(old) == len(new)

    def fault(data, image):
        assert old in data, "%r is not in the image" % old
        return data.replace(old, new)
    return fault


def set_u16(offset_of, value):
    def fault(data, image):
        struct.pack_into("<H", data, offset_of(data, image), value)
        return data
    return fault


def pe_header(data, image):
    return image.u32(0x3C)


def import_names(data, image):
    """The file offsets of the imported DLLs' names."""
    rva, _ = image.directory(check_pe.DIR_IMPORT)
    at = image.offset(rva)
    while image.u32(at + 12):
        yield image.offset(image.u32(at + 12))
        at += 20


def a_runtime_dll(data, image):
    """The longest-named imported DLL becomes libgcc.dll, as a build without -static would need."""
    at = max(import_names(data, image), key=lambda name: data.index(b"\0", name) - name)
    length = data.index(b"\0", at) - at
    assert length >= len("libgcc.dll")
    data[at:at + length + 1] = b"libgcc.dll".ljust(length + 1, b"\0")
    return data


def icon_group_entry(size, new_size):
    def fault(data, image):
        group = image.resources()[(check_pe.RT_GROUP_ICON, 1)]
        at = data.find(next(iter(group.values())))
        count = struct.unpack_from("<H", data, at + 4)[0]
        for i in range(count):
            entry = at + 6 + 14 * i
            if data[entry] == size:
                data[entry] = data[entry + 1] = new_size
                return data
        raise AssertionError("no %d px image to change" % size)
    return fault


def us_english_translation(data, image):
    at = data.find(struct.pack("<HH", 0x411, 932), data.find(utf16("Translation")))
    assert at > 0, "no 0411/932 translation to change"
    struct.pack_into("<HH", data, at, 0x409, 1252)
    return data


def fixed_file_version_major(data, image):
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    struct.pack_into("<I", data, at + 8, 0x00020000)
    return data


# (what is wrong, how to make it so, words the report must hold)
FAULTS = [
    ("64-bit optional header", set_u16(lambda d, i: pe_header(d, i) + 24, 0x20B), "not PE32"),
    ("x86-64 machine", set_u16(lambda d, i: pe_header(d, i) + 4, 0x8664), "not i386"),
    ("console subsystem", set_u16(lambda d, i: pe_header(d, i) + 24 + 68, 3), "subsystem is 3"),
    ("a mingw runtime DLL", a_runtime_dll, "imports libgcc.dll"),
    ("no 32 px icon", icon_group_entry(32, 48), "no 32 x 32 image"),
    ("no 16 px icon", icon_group_entry(16, 24), "no 16 x 16 image"),
    ("US English string table", replace_all(utf16("041103A4"), utf16("040904B0")), "no string table 041103A4"),
    ("another product name", replace_all(utf16("ZUB Watch"), utf16("ZUB Wotch")), "ProductName"),
    ("another internal name", replace_all(utf16("ZUBW\0"), utf16("ZUBX\0")), "InternalName"),
    ("another file version text", replace_all(utf16("1.0.0.0"), utf16("1.0.0.1")), "FileVersion"),
    ("US English translation", us_english_translation, "translations"),
    ("fixed file version 2.0.0.0", fixed_file_version_major, "fixed file version is 2.0.0.0"),
    ("not a PE file at all", lambda data, image: bytearray(b"ZM") + data[2:], "not a readable PE image"),
]


class CheckPeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as file:
            cls.shipped = file.read()

    def test_the_shipped_exe_passes(self):
        self.assertEqual(check_pe.check(self.shipped), [])

    def test_each_fault_is_reported(self):
        image = check_pe.PeImage(self.shipped)
        for name, make, words in FAULTS:
            with self.subTest(fault=name):
                faulty = bytes(make(bytearray(self.shipped), image))
                problems = check_pe.check(faulty)
                self.assertTrue(any(words in problem for problem in problems),
                                "%r not among %s" % (words, problems))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    EXE = sys.argv.pop(1)
    unittest.main(verbosity=2)
