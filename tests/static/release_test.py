#!/usr/bin/env python3
"""The release archive made from a build, and its check against faults: the archive packed
from the build must pass, and copies each with one fault must each be rejected for it. Its build
record is made from this checkout and the tools installed here, as scripts/package makes it.

Usage: release_test.py BUILD_DIR   (a build of the program-i686 preset)
"""
import io
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
import release  # noqa: E402

BUILD = None
EPOCH = 1700000000


def changed(name, change):
    def fault(members):
        return [(n, change(data) if n == name else data) for n, data in members]
    return fault


def text_changed(name, change):
    """A fault made on a text member's text, packed again in its own encoding."""
    encoding = {n: e for n, _, e in release.MEMBERS}[name]
    return changed(name, lambda data: change(data.decode(encoding)).encode(encoding))


def replaced(name, old, new):
    def change(text):
        if old not in text:
            raise AssertionError("%s holds no %r to plant the fault in" % (name, old))
        return text.replace(old, new)
    return text_changed(name, change)


def line_added(name, line):
    return text_changed(name, lambda text: text + line + "\r\n")


def section_body(text, heading):
    body = dict(release.sections(text))[heading].replace("\n", "\r\n")
    assert text.count(body) == 1, "the section %r is not unique in the text" % heading
    return body


def replaced_in_section(name, heading, old, new):
    """A fault made in one section alone: the rest of the readme still holds `old`."""
    def change(text):
        body = section_body(text, heading)
        if old not in body:
            raise AssertionError("the section %r holds no %r to plant the fault in" % (heading, old))
        return text.replace(body, body.replace(old, new))
    return text_changed(name, change)


def section_moved_to_the_end(name, heading):
    def change(text):
        body = section_body(text, heading)
        start = text.index(heading + "\r\n")
        whole = text[start:text.index(body) + len(body)]
        return text.replace(whole, "", 1) + "\r\n" + whole + "\r\n"
    return text_changed(name, change)


def without(name):
    return lambda members: [(n, data) for n, data in members if n != name]


def utf8_readme(data):
    return data.decode("cp932").encode("utf-8")


def lf_readme(data):
    return data.replace(b"\r\n", b"\n")


def another_exe(data):
    return data[:-1] + bytes([data[-1] ^ 1])


def record_field(key, value):
    """The record with one field's value replaced, or the field left out where value is None."""
    def change(text):
        lines = text.split("\r\n")
        found = [n for n, line in enumerate(lines) if line.startswith(key + ": ")]
        if len(found) != 1:
            raise AssertionError("the record has no single field %r to plant the fault in" % key)
        if value is None:
            del lines[found[0]]
        else:
            lines[found[0]] = "%s: %s" % (key, value(lines[found[0]][len(key) + 2:]))
        return "\r\n".join(lines)
    return text_changed(release.RECORD, change)


def swapped_lines(first, second):
    def change(text):
        lines = text.split("\r\n")
        at = [next(n for n, line in enumerate(lines) if line.startswith(key + ": ")) for key in (first, second)]
        lines[at[0]], lines[at[1]] = lines[at[1]], lines[at[0]]
        return "\r\n".join(lines)
    return change


def other_commit(commit):
    return commit[:-1] + "0123456789abcdef"[("0123456789abcdef".index(commit[-1]) + 1) % 16]


def older(version):
    """An older version of the same package: Debian sorts "x~1" before x."""
    return version + "~1"


def faults(version):
    """[(what is wrong, how to make it so, words the report must hold)] for the build's version."""
    numbers, _ = release.check_pe.version_forms(version)
    file_version = release.check_pe.dotted(numbers)
    other_file_version = release.check_pe.dotted(numbers[:3] + (numbers[3] + 1,))
    other_release = release.check_pe.dotted(numbers[:2] + (numbers[2] + 1,))
    return FAULTS + [
        ("a readme naming another file version", replaced("readme.txt", file_version, other_file_version),
         "names version " + other_file_version),
        ("a hashes section that never names the archive",
         replaced_in_section("readme.txt", "■ ダウンロードの確認", release.archive_name(version), "zip"),
         "does not name " + release.archive_name(version)),
        ("a readme naming another archive",
         replaced("readme-en.txt", release.archive_name(version), release.archive_name(other_release)),
         "names version " + other_release),
        ("a record of another Python", record_field(release.python_package(), older), "says " + release.python_package()),
        ("a record without the Python it was packed by", record_field(release.python_package(), None),
         "has no field %r" % release.python_package()),
    ]


FAULTS = [
    ("a watch list shipped", lambda members: members + [("ZUBW.zub", b"A\r\n")], "holds"),
    ("the members in another order", lambda members: members[::-1], "holds"),
    ("the licence left out", without("LICENSE.txt"), "holds"),
    ("an exe other than the tested one", changed("ZUBW.exe", another_exe), "not the build's"),
    ("the Japanese readme in UTF-8", changed("readme.txt", utf8_readme), "does not decode as cp932"),
    ("the Japanese readme with a UTF-8 byte-order mark",
     changed("readme.txt", lambda data: release.UTF8_MARK + data), "readme.txt begins with a UTF-8 byte-order mark"),
    ("the English readme without its byte-order mark",
     changed("readme-en.txt", lambda data: data[len(release.UTF8_MARK):]), "readme-en.txt is not UTF-8 with a byte-order"),
    ("the Japanese readme with LF line ends", changed("readme.txt", lf_readme), "readme.txt has line ends"),
    ("the English readme with LF line ends", changed("readme-en.txt", lf_readme), "readme-en.txt has line ends"),
    ("the licence with LF line ends", changed("LICENSE.txt", lf_readme), "LICENSE.txt has line ends"),
    ("a licence other than the repository's",
     replaced("LICENSE.txt", "Copyright (c) 2026", "Copyright (c) 2025"), "not the repository's LICENSE"),
    ("a line of 39 full-width characters, 78 columns", line_added("readme.txt", "あ" * 39), "78 columns wide"),
    ("a line of 77 ASCII characters", line_added("readme-en.txt", "x" * 77), "77 columns wide"),
    ("a line of 38 ambiguous-width characters, 76 columns, and one more",
     line_added("readme.txt", "■" * 38 + "x"), "77 columns wide"),
    ("a readme that never names the watch list", replaced("readme.txt", "ZUBW.zub", "ZUBW.txt"), "does not name ZUBW.zub"),
    ("a readme that never names the licence", replaced("readme-en.txt", "LICENSE.txt", "COPYING"), "does not name LICENSE.txt"),
    ("a readme of another shown version", replaced("readme-en.txt", "ZUB Watch 1.", "ZUB Watch 9."), "does not name ZUB Watch"),
    ("a readme without the write-error message", replaced("readme.txt", "ｽﾄﾘｰﾑへの書き込みｴﾗｰ.", "書き込みエラー"),
     "does not quote the write-error message"),
    ("a readme quoting the write-error message without its '.'",
     replaced("readme-en.txt", "ｽﾄﾘｰﾑへの書き込みｴﾗｰ.", "ｽﾄﾘｰﾑへの書き込みｴﾗｰ"), "does not quote the write-error message"),
    ("a readme quoting the cannot-create message with a full stop of its own",
     replaced("readme.txt", "を作成できません.", "を作成できません。"), "does not quote the cannot-create message"),
    ("a readme quoting the menu item in full-width kana", replaced("readme-en.txt", "ｺﾋﾟｰ(C)", "コピー(C)"),
     "does not quote the menu item"),
    ("a readme quoting the menu item with its '&'", replaced("readme.txt", "ｺﾋﾟｰ(C)", "ｺﾋﾟｰ(&C)"),
     "does not quote the menu item"),
    ("a first-list section that never names Notepad",
     replaced_in_section("readme.txt", "■ 最初の一覧を作る", "メモ帳", "エディター"),
     "the section '■ 最初の一覧を作る' does not name メモ帳"),
    ("an English first-list section that never names the list's file",
     replaced_in_section("readme-en.txt", "A first list", "ZUBW.zub", "the list"),
     "the section 'A first list' does not name ZUBW.zub"),
    ("a hashes section that never names the exe",
     replaced_in_section("readme-en.txt", "Checking the download", "ZUBW.exe", "the program"),
     "the section 'Checking the download' does not name ZUBW.exe"),
    # certutil's own lines ("SHA256 hash of ...", "-hashfile command completed") hold "hash", so
    # findstr without /x finds them with HASH left in, and any wrong hash then looks like a match.
    ("a Command Prompt check that takes certutil's own lines for a match",
     replaced_in_section("readme.txt", "■ ダウンロードの確認", "findstr /x /i HASH", "findstr /i HASH"),
     "the section '■ ダウンロードの確認' does not name (certutil"),
    ("a Command Prompt check that says nothing for a wrong hash",
     replaced_in_section("readme-en.txt", "Checking the download", " || echo DIFFERENT", ""),
     "the section 'Checking the download' does not name ) && echo match || echo DIFFERENT"),
    ("no first-list section", replaced("readme.txt", "■ 最初の一覧を作る", "■ 一覧"), "has no section '■ 最初の一覧"),
    ("the first list after the rest", section_moved_to_the_end("readme-en.txt", "A first list"),
     "the sections after the first one"),
    ("the check of the download after the first start",
     section_moved_to_the_end("readme.txt", "■ ダウンロードの確認"), "the sections after the first one"),
    ("a readme without the second built-in title", replaced("readme.txt", "    PC へ", "    PC に"),
     "does not quote the built-in title 'PC"),
    ("no build record", without(release.RECORD), "holds"),
    ("a record of another commit", record_field("commit", other_commit), "says commit"),
    ("a record that hides uncommitted changes, or claims some",
     record_field("uncommitted changes", {"yes": "no", "no": "yes"}.get), "says uncommitted changes"),
    ("a record of an older cross compiler", record_field("g++-mingw-w64-i686-win32", older),
     "says g++-mingw-w64-i686-win32"),
    ("a record of an older zlib", record_field("zlib1g", older), "says zlib1g"),
    ("a record without CMake", record_field("cmake", None), "has no field 'cmake'"),
    ("a record without the mingw-w64 runtime", record_field("mingw-w64-i686-dev", None),
     "has no field 'mingw-w64-i686-dev'"),
    ("a record naming a day later than the archive's times",
     record_field("SOURCE_DATE_EPOCH", lambda epoch: str(int(epoch) + 86400)), "is not the time of the archive's"),
    ("a record with a tool the build does not use",
     text_changed(release.RECORD, lambda text: text + "ninja-build: 1.11.1-1\r\n"), "names nothing of this build"),
    ("a record with two fields the other way round", text_changed(release.RECORD, swapped_lines("cmake", "zlib1g")),
     "in another order"),
    ("a record naming a tool twice", text_changed(release.RECORD, lambda text: text + text.split("\r\n")[-2] + "\r\n"),
     "more than once"),
    ("a record with LF line ends", changed(release.RECORD, lf_readme), "BUILDINFO.txt has line ends"),
    ("a record that is not ASCII", changed(release.RECORD, lambda data: data.replace(b"Build", "Bü".encode(), 1)),
     "does not decode as ascii"),
]

# Lines at the limit, which must pass: half-width katakana take one column each.
AT_THE_LIMIT = [
    ("a line of 76 half-width katakana", line_added("readme.txt", "ｱ" * 76)),
    ("a line of 38 full-width characters", line_added("readme.txt", "あ" * 38)),
    ("a line of 76 ASCII characters", line_added("readme-en.txt", "x" * 76)),
]


class ReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = release.project_version(BUILD)
        cls.tools = release.tool_versions()
        cls.members = release.contents(BUILD, cls.version, release.build_fields(EPOCH))

    def check(self, members, sums=None, texts=None, record=None, epoch=None):
        """The check of these members as packed, with the SHA256SUMS and record beside them that
        scripts/package would write, unless given."""
        data = release.zip_bytes(members, EPOCH)
        sums = sums if sums is not None else release.sums_text(release.archive_name(self.version), data,
                                                               dict(members)["ZUBW.exe"])
        record = record if record is not None else dict(members).get(release.RECORD, b"")
        return release.check_archive(data, BUILD, self.version, sums, record, self.tools, epoch, texts)

    def test_the_packed_archive_passes_and_is_the_same_every_time(self):
        self.assertEqual(self.check(self.members), [])
        self.assertEqual(self.check(self.members, epoch=EPOCH), [])
        first = release.zip_bytes(self.members, EPOCH)
        again = release.contents(BUILD, self.version, release.build_fields(EPOCH))
        self.assertEqual(release.zip_bytes(again, EPOCH), first)
        for info in zipfile.ZipFile(io.BytesIO(first)).infolist():
            self.assertEqual(info.date_time, (2023, 11, 14, 22, 13, 20), info.filename)

    def test_a_record_other_than_the_build_is_reported(self):
        record = dict(self.members)[release.RECORD]
        for fault, kwargs, words in [
                ("a record beside the archive other than the one inside", {"record": record.replace(b"cmake", b"cmak")},
                 "beside the archive is not the one inside"),
                ("packed one second later than the record says, which the zip's times cannot show", {"epoch": EPOCH + 1},
                 "says SOURCE_DATE_EPOCH")]:
            with self.subTest(fault=fault):
                problems = self.check(self.members, **kwargs)
                self.assertTrue(any(words in problem for problem in problems), "%r not among %s" % (words, problems))

    def test_the_source_state_is_the_checkouts(self):
        # A clean tree says no however much the build has written into its ignored folders, so
        # that two clean builds give the same record; anything git would commit says yes.
        with tempfile.TemporaryDirectory() as root:
            def git(*args):
                subprocess.run(["git", "-C", root, "-c", "user.name=t", "-c", "user.email=t@t", *args],
                               check=True, capture_output=True)
            def write(name, text):
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as file:
                    file.write(text)
            git("init", "-q")
            write(".gitignore", "build/\ndist/\n")
            write("a.txt", "a\n")
            git("add", ".")
            git("commit", "-q", "-m", "c")
            head = subprocess.run(["git", "-C", root, "rev-parse", "HEAD"], capture_output=True, text=True).stdout.strip()
            saved = release.ROOT, dict(os.environ)
            release.ROOT = root
            try:
                os.environ.pop("ZUB_SOURCE_COMMIT", None)
                os.environ.pop("ZUB_SOURCE_CHANGES", None)
                write("build/program-i686/bin/ZUBW.exe", "x")
                write("dist/BUILDINFO.txt", "x")
                self.assertEqual(release.source_state(), (head, "no"))
                write("new.cpp", "x")
                self.assertEqual(release.source_state(), (head, "yes"))
                os.remove(os.path.join(root, "new.cpp"))
                write("a.txt", "b\n")
                self.assertEqual(release.source_state(), (head, "yes"))
                release.ROOT = os.path.join(root, "build")
                with self.assertRaises(SystemExit):
                    release.source_state()
                os.environ.update(ZUB_SOURCE_COMMIT=head, ZUB_SOURCE_CHANGES="no")
                self.assertEqual(release.source_state(), (head, "no"))
            finally:
                release.ROOT = saved[0]
                os.environ.clear()
                os.environ.update(saved[1])

    def test_each_fault_is_reported(self):
        for name, make, words in faults(self.version):
            with self.subTest(fault=name):
                problems = self.check(make(list(self.members)))
                self.assertTrue(any(words in problem for problem in problems),
                                "%r not among %s" % (words, problems))

    def test_lines_at_the_limit_pass(self):
        for name, make in AT_THE_LIMIT:
            with self.subTest(line=name):
                self.assertEqual(self.check(make(list(self.members))), [])

    def test_the_readmes_follow_the_programs_own_texts(self):
        # A text the program changes, and readmes that still quote the old one.
        texts = release.program_texts()
        for name, new, words in [
                ("kStreamWriteErrorUtf16", "ディスクへの書き込みエラー", "the write-error message"),
                ("kCannotCreateAfterUtf16", " を作れません", "the cannot-create message"),
                ("kCopyCaptionUtf16", "ｺﾋﾟｰ(&K)", "the menu item"),
                ("kBuiltInTitle2", "PC への変換...", "the built-in title")]:
            with self.subTest(text=name):
                problems = self.check(self.members, texts=dict(texts, **{name: new}))
                self.assertTrue(any(words in problem for problem in problems), problems)
        self.assertIn("holds no kCopyCaptionUtf16", " ".join(self.check(
            self.members, texts={k: v for k, v in texts.items() if k != "kCopyCaptionUtf16"})))

    def test_sums_of_other_bytes_or_lines_are_reported(self):
        data = release.zip_bytes(self.members, EPOCH)
        name = release.archive_name(self.version)
        archive_line = release.sums_line(name, data)
        exe = dict(self.members)["ZUBW.exe"]
        exe_line = release.sums_line("ZUBW.exe", exe)
        self.assertEqual(release.sums_text(name, data, exe), archive_line + exe_line)
        for fault, sums, words in [
                ("the archive's hash of other bytes", "0" * 64 + "  " + name + "\n" + exe_line, "the archive's hash"),
                ("the archive's line alone", archive_line, "its ZUBW.exe's hash"),
                ("the exe's hash of another exe", archive_line + release.sums_line("ZUBW.exe", another_exe(exe)),
                 "its ZUBW.exe's hash"),
                ("the exe's hash in upper case", archive_line + exe_line.upper().replace("ZUBW.EXE", "ZUBW.exe"),
                 "its ZUBW.exe's hash"),
                ("the lines the other way round", exe_line + archive_line, "then ZUBW.exe's hash lines alone"),
                ("a third line", archive_line + exe_line + release.sums_line("readme.txt", b""),
                 "then ZUBW.exe's hash lines alone"),
                ("LF line ends, which Notepad before 10 1809 shows as one line",
                 (archive_line + exe_line).replace("\r\n", "\n"), "the archive's hash")]:
            with self.subTest(fault=fault):
                problems = self.check(self.members, sums=sums)
                self.assertTrue(any(words in problem for problem in problems), "%r not among %s" % (words, problems))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    BUILD = sys.argv.pop(1)
    unittest.main(verbosity=2)
