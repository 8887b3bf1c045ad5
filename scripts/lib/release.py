#!/usr/bin/env python3
"""Makes and checks the release archive of ZUB Watch from a build of the program-i686 preset.

  release.py pack BUILD_DIR DIST_DIR    writes DIST_DIR/ZUBW-<version>.zip, DIST_DIR/SHA256SUMS
                                        (the hashes of the zip and of the ZUBW.exe it holds) and
                                        DIST_DIR/BUILDINFO.txt, the build record the zip holds too
  release.py check BUILD_DIR DIST_DIR   checks them against that build, this checkout and the
                                        tools installed
  release.py source                     prints this checkout's commit and "yes" or "no" for
                                        uncommitted changes, for a copy that is no checkout

The archive holds the build's ZUBW.exe as it is, the readmes of docs/release with the
version filled in (the Japanese one in Shift-JIS, code page 932, the English one in UTF-8 with
a byte-order mark, so that it can quote the program's Japanese texts), the licence and the
build record (ASCII: the commit, whether the tree had uncommitted changes, SOURCE_DATE_EPOCH and
the Debian package of every tool whose output is in the archive); all text with CR LF line
ends, as Notepad expects, SHA256SUMS too. Every time in the archive is SOURCE_DATE_EPOCH
(seconds since 1970, UTC), which must be set: the same build, source and tools give the same bytes.
A copy of the tree that is no git checkout takes its commit and changes from ZUB_SOURCE_COMMIT
and ZUB_SOURCE_CHANGES (scripts/lib/rebuild-release sets them from `release.py source`).
"""
import hashlib
import io
import os
import re
import subprocess
import sys
import time
import unicodedata
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "static"))
import check_pe  # noqa: E402

EXE = "ZUBW.exe"
RECORD = "BUILDINFO.txt"
# (name in the archive, its source in the repository or None for the exe and the record, which
# the build makes, encoding), in the archive's order. Windows' Shift-JIS is code page 932, which
# Python calls cp932.
MEMBERS = [
    (EXE, None, None),
    ("readme.txt", "docs/release/readme.txt", "cp932"),
    ("readme-en.txt", "docs/release/readme-en.txt", "utf-8-sig"),
    ("LICENSE.txt", "LICENSE", "ascii"),
    (RECORD, None, "ascii"),
]
# The Debian packages whose files make bytes of the archive: the i686 compiler of the program's
# flavour with its static libstdc++ and libgcc, the assembler, linker and resource compiler, the
# mingw-w64 headers, start-up code and import libraries, CMake, and the zlib that Python's
# zipfile deflates with (Python's own package is added: the interpreter running this).
TOOL_PACKAGES = ["g++-mingw-w64-i686-win32", "gcc-mingw-w64-i686-win32", "binutils-mingw-w64-i686",
                 "mingw-w64-i686-dev", "mingw-w64-common", "cmake", "zlib1g"]
READMES = ("readme.txt", "readme-en.txt")
SUMS = "SHA256SUMS"
UTF8_MARK = b"\xef\xbb\xbf"
# Notepad before Windows 10 does not wrap lines unless asked to.
MAX_COLUMNS = 76
TEXTS_H = os.path.join(ROOT, "core", "texts.h")


def readme_sections(archive):
    """{readme: [(heading, words its section must hold)]}: the sections that must follow the
    first one (what the program is) at once, in the order a user goes: the hashes, with both
    files they are of and the Command Prompt's two lines, which take only a whole line equal to
    the hash (certutil's own lines hold "hash" too, and so match a HASH left in) and answer a
    wrong one with a word of its own; the first start; the first list, with the list's file and
    the editor to open it in."""
    command = "(certutil -hashfile %s SHA256 | findstr /x /i HASH" % archive
    return {
        "readme.txt": [("■ ダウンロードの確認", (archive, EXE, command, ") && echo 同じです || echo 違います")),
                       ("■ はじめての起動", (EXE,)), ("■ 最初の一覧を作る", ("ZUBW.zub", "メモ帳"))],
        "readme-en.txt": [("Checking the download", (archive, EXE, command, ") && echo match || echo DIFFERENT")),
                          ("First start", (EXE,)), ("A first list", ("ZUBW.zub", "Notepad"))],
    }


def project_version(build):
    with open(os.path.join(build, "version.txt")) as file:
        return file.read().strip()


def archive_name(version):
    return "ZUBW-%s.zip" % version


def run(*command):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()
    except subprocess.CalledProcessError as error:
        raise SystemExit("%s failed: %s" % (" ".join(command), error.stderr.strip()))


def source_state():
    """(commit, "yes" or "no") of this tree: its checkout's commit and whether anything git
    would commit differs from it; untracked files count, since the build takes them too."""
    given = os.environ.get("ZUB_SOURCE_COMMIT"), os.environ.get("ZUB_SOURCE_CHANGES")
    if not os.path.exists(os.path.join(ROOT, ".git")):
        if None in given:
            raise SystemExit("%s is no git checkout: set ZUB_SOURCE_COMMIT and ZUB_SOURCE_CHANGES" % ROOT)
        return given
    status = run("git", "-C", ROOT, "status", "--porcelain", "--untracked-files=normal")
    return run("git", "-C", ROOT, "rev-parse", "HEAD"), "yes" if status else "no"


def python_package():
    """The Debian package of the interpreter running this, which encodes the texts and packs."""
    return run("dpkg-query", "-S", os.path.realpath(sys.executable)).split(":")[0]


def tool_versions():
    """[(package, installed version)] of the tools whose output is in the archive."""
    packages = TOOL_PACKAGES[:-1] + [python_package(), TOOL_PACKAGES[-1]]
    return [(package, run("dpkg-query", "-W", "-f=${Version}", package)) for package in packages]


def record_fields(epoch, source, tools):
    commit, changes = source
    return [("commit", commit), ("uncommitted changes", changes), ("SOURCE_DATE_EPOCH", str(epoch))] + tools


def record_title(version):
    return "Build record of %s: its source and its tools' Debian 12 packages" % archive_name(version)


def record_text(version, fields):
    return "".join("%s\r\n" % line for line in [record_title(version)] + ["%s: %s" % f for f in fields])


def check_record(text, version, fields):
    """The build record against the facts it must name, field by field."""
    lines = text.split("\r\n")
    problems = [] if lines[0] == record_title(version) else [
        "%s begins %r, not %r" % (RECORD, lines[0], record_title(version))]
    found = [tuple(line.split(": ", 1)) for line in lines[1:] if line]
    wanted = dict(fields)
    named = dict(f for f in found if len(f) == 2)
    for key, value in fields:
        if key not in named:
            problems.append("%s has no field %r" % (RECORD, key))
        elif named[key] != value:
            problems.append("%s says %s %r, not %r, this build's" % (RECORD, key, named[key], value))
    for field in found:
        if len(field) != 2 or field[0] not in wanted:
            problems.append("%s has a line %r, which names nothing of this build" % (RECORD, ": ".join(field)))
    if not problems and found != fields:
        problems.append("%s holds its fields in another order or more than once" % RECORD)
    return problems


def text_member(source, encoding, version):
    """A text of the repository (kept in UTF-8) as packed: version filled in, CR LF, encoded."""
    numbers, display = check_pe.version_forms(version)
    with open(os.path.join(ROOT, source), encoding="utf-8") as file:
        text = file.read()
    text = (text.replace("@DISPLAY@", display).replace("@VERSION@", version)
                .replace("@FILE_VERSION@", check_pe.dotted(numbers)))
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode(encoding)


def contents(build, version, fields):
    """[(name, bytes)] of the archive, in its order, with the record of `fields`."""
    found = []
    for name, source, encoding in MEMBERS:
        if name == EXE:
            with open(os.path.join(build, "bin", name), "rb") as file:
                found.append((name, file.read()))
        elif name == RECORD:
            found.append((name, record_text(version, fields).encode(encoding)))
        else:
            found.append((name, text_member(source, encoding, version)))
    return found


def c_literal(body):
    """The characters of a C string literal's body: \\xHH takes every hex digit after it, as in C."""
    escapes = {"n": "\n", "r": "\r", "t": "\t", "0": "\0", "\\": "\\", '"': '"', "'": "'"}
    return re.sub(r"\\(x[0-9A-Fa-f]+|.)",
                  lambda m: chr(int(m.group(1)[1:], 16)) if m.group(1)[0] == "x" else escapes[m.group(1)], body)


def program_texts(header=TEXTS_H):
    """{name: text} of the program's texts in core/texts.h: the UTF-16 ones as written, the byte
    ones decoded from code page 932."""
    with open(header, encoding="utf-8") as file:
        source = file.read()
    texts = {}
    declaration = r'inline constexpr std::(u16)?string_view (\w+) =\s*((?:u?"(?:[^"\\]|\\.)*"\s*)+);'
    for wide, name, literals in re.findall(declaration, source):
        body = "".join(c_literal(part) for part in re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
        texts[name] = body if wide else body.encode("latin-1").decode("cp932")
    return texts


def error_box_text(message):
    """As the error box shows a message: with a '.' added unless it ends in a character no
    greater than '.' (ErrorBoxText in core/ansi_text.cpp)."""
    return message if message and message[-1] <= "." else message + "."


def menu_text(caption):
    """A menu caption as shown: '&' marks the next letter's underline, "&&" is an '&'."""
    return re.sub(r"&(.)", r"\1", caption)


def quotes(texts):
    """[(what, pattern)]: the texts a readme must quote exactly as the program shows them."""
    wanted = []
    def text(name):
        if name not in texts:
            raise KeyError("core/texts.h holds no %s" % name)
        return texts[name]
    # The path between the two halves is the user's.
    wanted.append(("the cannot-create message", re.escape(text("kCannotCreateBeforeUtf16")) + r"[^\r\n]+?"
                   + re.escape(error_box_text(text("kCannotCreateAfterUtf16")))))
    wanted.append(("the write-error message", re.escape(error_box_text(text("kStreamWriteErrorUtf16")))))
    wanted.append(("the menu item", re.escape(menu_text(text("kCopyCaptionUtf16")))))
    for name in ("kBuiltInTitle1", "kBuiltInTitle2"):
        # Whole, so that "PC ..." is not found inside "H/PC ...".
        wanted.append(("the built-in title %r" % text(name),
                       r"(?m)(?:^|[ 「])" + re.escape(text(name)) + r"(?:\r?$|」)"))
    return wanted


def columns(line):
    """Display columns in Notepad's fixed-pitch Japanese font: full-width characters take two,
    and so do the ambiguous ones (■, ・, →), which a Japanese font draws full-width."""
    return sum(2 if unicodedata.east_asian_width(c) in "WFA" else 1 for c in line.expandtabs(8))


def sections(text):
    """[(heading, body)] of a readme: a heading is a line beginning with "■ ", or a line
    underlined by a line of '-' as long as it."""
    lines = text.split("\r\n")
    found = []
    for number, line in enumerate(lines):
        underlined = number + 1 < len(lines) and line and lines[number + 1] == "-" * len(line)
        if line.startswith("■ ") or underlined:
            found.append((line, []))
        elif found and not (number > 0 and lines[number - 1] and line == "-" * len(lines[number - 1])):
            found[-1][1].append(line)
    return [(heading, "\n".join(body)) for heading, body in found]


def check_sections(name, text, archive):
    problems = []
    found = sections(text)
    headings = [heading for heading, _ in found]
    wanted = readme_sections(archive)[name]
    order = [heading for heading, _ in wanted]
    for heading, words in wanted:
        if heading not in headings:
            problems.append("%s has no section %r" % (name, heading))
            continue
        body = dict(found)[heading]
        for word in words:
            if word not in body:
                problems.append("%s: the section %r does not name %s" % (name, heading, word))
    if not problems and headings[1:1 + len(order)] != order:
        problems.append("%s: the sections after the first one, what the program is, are %s, not %s"
                        % (name, headings[1:1 + len(order)], order))
    return problems


def exe_versions(exe):
    """(file version "1.0.0.0", release "1.0.0", shown "1.00") from the exe's version record."""
    pe = check_pe.pefile.PE(data=exe)
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = check_pe.split_version(fixed.FileVersionMS, fixed.FileVersionLS)
    return check_pe.dotted(numbers), check_pe.dotted(numbers[:3]), "%d.%02d" % numbers[:2]


def decode_member(name, raw, encoding):
    """(text, problems) of a text member: the encoding as Notepad must find it."""
    problems = []
    if encoding == "utf-8-sig" and not raw.startswith(UTF8_MARK):
        problems.append("%s is not UTF-8 with a byte-order mark, which Notepad needs to read it as UTF-8" % name)
    if encoding != "utf-8-sig" and raw.startswith(UTF8_MARK):
        problems.append("%s begins with a UTF-8 byte-order mark, not %s" % (name, encoding))
    try:
        text = raw.decode(encoding)
    except UnicodeDecodeError as error:
        return None, problems + ["%s does not decode as %s: %s" % (name, encoding, error)]
    if raw.count(b"\n") != raw.count(b"\r\n") or raw.count(b"\r") != raw.count(b"\r\n"):
        problems.append("%s has line ends other than CR LF" % name)
    return text, problems


def check_readme(name, text, versions, archive, texts):
    problems = []
    for number, line in enumerate(text.split("\r\n"), 1):
        if columns(line) > MAX_COLUMNS:
            problems.append("%s line %d is %d columns wide, over %d" % (name, number, columns(line), MAX_COLUMNS))
    file_version, release, shown = versions
    for words in ("ZUBW.zub", "ZUBW.wav", "LICENSE.txt", "ZUB Watch %s" % shown, file_version, archive):
        if words not in text:
            problems.append("%s does not name %s" % (name, words))
    named = set(re.findall(r"(?<![\w.])\d+\.\d+\.\d+(?:\.\d+)?(?!\d|\.\d)", text))
    named |= set(re.findall(r"ZUB Watch (\d+\.\d+)(?!\d|\.\d)", text))
    for found in sorted(named - {file_version, release, shown}):
        problems.append("%s names version %s, not the exe's %s, %s or %s" % (name, found, file_version, release, shown))
    try:
        wanted = quotes(texts)
    except KeyError as error:
        return problems + [str(error.args[0])]
    for what, pattern in wanted:
        if not re.search(pattern, text):
            problems.append("%s does not quote %s as the program shows it" % (name, what))
    return problems + check_sections(name, text, archive)


def zip_time(epoch):
    # Zip times are local times without a zone, from 1980 on: the epoch's UTC time is written.
    return max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))


def zip_bytes(members, epoch):
    stamp = zip_time(epoch)
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so unzip keeps the mode below
            info.external_attr = 0o644 << 16
            archive.writestr(info, data, compresslevel=9)
    return out.getvalue()


def sums_line(name, data):
    return "%s  %s\r\n" % (hashlib.sha256(data).hexdigest(), name)


def sums_text(name, data, exe):
    """SHA256SUMS: the archive's line, then the exe's, as sha256sum writes them but with CR LF,
    so that Notepad before Windows 10 1809 shows two lines, and `sha256sum -c --ignore-missing`
    (which takes CR LF alike) checks the archive beside it and the exe once unpacked."""
    return sums_line(name, data) + sums_line(EXE, exe)


def check_sums(sums, name, data, exe):
    wanted = [(sums_line(name, data), "the archive's"), (sums_line(EXE, exe), "its ZUBW.exe's")]
    lines = sums.splitlines(keepends=True)
    problems = ["%s has no line %r, %s hash" % (SUMS, line, whose) for line, whose in wanted if line not in lines]
    if not problems and lines != [line for line, _ in wanted]:
        problems.append("%s is %r, not the archive's and then ZUBW.exe's hash lines alone" % (SUMS, sums))
    return problems


def build_fields(epoch):
    return record_fields(epoch, source_state(), tool_versions())


def pack(build, dist):
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    version = project_version(build)
    members = contents(build, version, build_fields(epoch))
    data = zip_bytes(members, epoch)
    exe = dict(members)[EXE]
    os.makedirs(dist, exist_ok=True)
    name = archive_name(version)
    for file_name, content in [(name, data), (SUMS, sums_text(name, data, exe).encode("ascii")),
                               (RECORD, dict(members)[RECORD])]:
        with open(os.path.join(dist, file_name), "wb") as file:
            file.write(content)
    print(sums_text(os.path.join(dist, name), data, exe).replace("\r\n", "\n"), end="")
    return 0


def archive_time(archive):
    """The one time of all the archive's files, or None."""
    stamps = {info.date_time for info in archive.infolist()}
    return stamps.pop() if len(stamps) == 1 else None


def dos_time(stamp):
    # A zip holds seconds in steps of two.
    return stamp[:5] + (stamp[5] // 2 * 2,)


def check_archive(data, build, version, sums, record, tools, epoch=None, texts=None):
    """Every fault of the archive `data` against the build, one line each: `sums` and `record`
    are the SHA256SUMS and BUILDINFO.txt published beside it, `tools` the installed versions
    (tool_versions()), `epoch` the SOURCE_DATE_EPOCH it was packed with, where known. `texts`
    are the program's texts, by default read from core/texts.h."""
    problems = []
    try:
        archive = zipfile.ZipFile(io.BytesIO(data))
    except zipfile.BadZipFile as error:
        return ["not a zip archive: %s" % error]
    names = archive.namelist()
    if names != [name for name, _, _ in MEMBERS]:
        return ["holds %s, not %s" % (names, [name for name, _, _ in MEMBERS])]
    with open(os.path.join(build, "bin", EXE), "rb") as file:
        tested = file.read()
    exe = archive.read(EXE)
    if exe != tested:
        problems.append("its ZUBW.exe is not the build's, the one the tests ran against")
    problems += ["ZUBW.exe: %s" % p for p in check_pe.check(exe, version)]
    try:
        versions = exe_versions(exe)
    except (check_pe.pefile.PEFormatError, AttributeError, IndexError):
        return problems + ["ZUBW.exe has no version record to check the readmes against"]
    texts = program_texts() if texts is None else texts
    for name, source, encoding in MEMBERS[1:]:
        text, found = decode_member(name, archive.read(name), encoding)
        problems += found
        if text is None:
            continue
        if name in READMES:
            problems += check_readme(name, text, versions, archive_name(version), texts)
        elif name == RECORD:
            problems += check_record_member(archive, text, version, record, tools, epoch)
        elif archive.read(name) != text_member(source, encoding, version):
            problems.append("%s is not the repository's %s" % (name, source))
    return problems + check_sums(sums, archive_name(version), data, exe)


def check_record_member(archive, text, version, beside, tools, epoch):
    """The record in the archive: this checkout's commit and changes, the installed tools, the
    epoch it was packed with (by default the record's own) giving the archive's times; and the
    same bytes as the one beside the archive."""
    problems = []
    if beside != archive.read(RECORD):
        problems.append("the %s beside the archive is not the one inside it" % RECORD)
    named = dict(line.split(": ", 1) for line in text.split("\r\n")[1:] if ": " in line)
    epoch = named.get("SOURCE_DATE_EPOCH", "") if epoch is None else str(epoch)
    if not (epoch.isdigit() and dos_time(zip_time(int(epoch))) == archive_time(archive)):
        problems.append("%s: SOURCE_DATE_EPOCH %r is not the time of the archive's files, %s"
                        % (RECORD, epoch, archive_time(archive)))
    return problems + check_record(text, version, record_fields(epoch, source_state(), tools))


def read(path):
    with open(path, "rb") as file:
        return file.read()


def check(build, dist):
    version = project_version(build)
    name = archive_name(version)
    sums = read(os.path.join(dist, SUMS)).decode("ascii", "replace")
    problems = check_archive(read(os.path.join(dist, name)), build, version, sums,
                             read(os.path.join(dist, RECORD)), tool_versions(), os.environ.get("SOURCE_DATE_EPOCH"))
    return check_pe.report(name, problems,
                           "the tested ZUBW.exe, the readmes (Shift-JIS, UTF-8 with a mark), the licence and %s "
                           "with CR LF, lines of at most %d columns, the program's texts and versions quoted, the download "
                           "check, first start and first list in that order, %s agrees with the archive and ZUBW.exe, %s with this "
                           "checkout, the archive's time and the installed tools" % (RECORD, MAX_COLUMNS, SUMS, RECORD))


def source():
    print(*source_state())
    return 0


if __name__ == "__main__":
    commands = {"pack": (pack, 4), "check": (check, 4), "source": (source, 2)}
    if sys.argv[1:2] == [] or sys.argv[1] not in commands or len(sys.argv) != commands[sys.argv[1]][1]:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(commands[sys.argv[1]][0](*sys.argv[2:]))
