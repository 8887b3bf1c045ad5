"""Checks the manifest of ZUBW.exe, the RT_MANIFEST resource Windows reads when it starts the
program. Windows 2000 ignores it; XP reads it and refuses to start a program whose manifest it
cannot take, so what it holds must be in a form every XP accepts:

- trustInfo in the asm.v2 namespace (XP refuses it in asm.v1, the manifest's own), asking for
  no elevation (asInvoker), which on Vista and later also means no VirtualStore;
- at most one namespace declaration (xmlns or xmlns:prefix) on any element: before SP3, XP's
  csrss can crash on a manifest with Vista-era elements unless KB943232 and KB921337 are
  installed (KB969936), and KB921337 names an element that declares a namespace twice; the
  stricter rule keeps well clear of it;
- every Windows from Vista to 11 named as supported;
- DPI-aware: dpiAware true for Vista on, dpiAwareness PerMonitorV2 then System for Windows 10.
"""
import re
import xml.etree.ElementTree as ElementTree

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V2 = "urn:schemas-microsoft-com:asm.v2"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SUPPORTED_OS = {
    "Vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}


def tag(namespace, name):
    return "{%s}%s" % (namespace, name)


def multiply_declared(text):
    """The start tags that declare more than one namespace."""
    return [start for start in re.findall(r"<[^!?/][^>]*>", text)
            if len(re.findall(r"""\sxmlns(?::[\w.-]+)?\s*=""", start)) > 1]


def check_text(data, version_four):
    """The manifest's faults, one line each; `version_four` as "1.0.0.0"."""
    try:
        text = data.decode("utf-8")
        root = ElementTree.fromstring(data)
    except (UnicodeDecodeError, ElementTree.ParseError) as error:
        return ["the manifest is not well-formed UTF-8 XML: %s" % error]
    problems = ["an element declares more than one namespace, which can crash XP before SP3: %s" % start
                for start in multiply_declared(text)]
    if root.tag != tag(ASM_V1, "assembly") or root.get("manifestVersion") != "1.0":
        problems.append("the root is %s (manifestVersion %s), not an asm.v1 assembly of version 1.0" % (
            root.tag, root.get("manifestVersion")))
    identity = root.find(tag(ASM_V1, "assemblyIdentity"))
    if identity is None:
        problems.append("no assemblyIdentity, which XP requires")
    else:
        wanted = {"type": "win32", "version": version_four, "processorArchitecture": "x86"}
        for name, value in wanted.items():
            if identity.get(name) != value:
                problems.append("assemblyIdentity %s is %r, not %r" % (name, identity.get(name), value))
        if not identity.get("name"):
            problems.append("assemblyIdentity has no name")

    trust = root.find(tag(ASM_V2, "trustInfo"))
    if trust is None:
        others = [child.tag for child in root if child.tag.endswith("}trustInfo")]
        problems.append("no trustInfo in the asm.v2 namespace (found %s); XP refuses one in asm.v1" % (
            others or "none"))
    else:
        levels = trust.findall(".//" + tag(ASM_V2, "requestedExecutionLevel"))
        if [(level.get("level"), level.get("uiAccess")) for level in levels] != [("asInvoker", "false")]:
            problems.append("the requested execution level is %s, not asInvoker without uiAccess" % (
                [(level.get("level"), level.get("uiAccess")) for level in levels]))

    supported = {os.get("Id", "").lower()
                 for os in root.findall(".//%s/%s/%s" % (tag(COMPATIBILITY, "compatibility"),
                                                          tag(COMPATIBILITY, "application"),
                                                          tag(COMPATIBILITY, "supportedOS")))}
    for windows, guid in SUPPORTED_OS.items():
        if guid not in supported:
            problems.append("Windows %s is not among the supportedOS entries" % windows)

    settings = root.find("%s/%s" % (tag(ASM_V3, "application"), tag(ASM_V3, "windowsSettings")))
    aware = settings.find(tag(SETTINGS_2005, "dpiAware")) if settings is not None else None
    awareness = settings.find(tag(SETTINGS_2016, "dpiAwareness")) if settings is not None else None
    if aware is None or (aware.text or "").strip().lower() != "true":
        problems.append("the manifest does not declare the program DPI-aware (dpiAware true)")
    if awareness is None or [v.strip().lower() for v in (awareness.text or "").split(",")] != ["permonitorv2", "system"]:
        problems.append("dpiAwareness is %r, not PerMonitorV2 then System" % (
            awareness.text if awareness is not None else None))
    return problems


def check(manifests, version_four):
    """The faults of the exe's manifests: the RT_MANIFEST resources with id 1, one per language."""
    if len(manifests) != 1:
        return ["%d manifests with id 1 (RT_MANIFEST), not one" % len(manifests)]
    return ["manifest: %s" % problem for problem in check_text(manifests[0], version_four)]
