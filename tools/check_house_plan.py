#!/usr/bin/env python3
"""Checks the house plan of the sources: every include names its folder from the include root,
and a room includes only the rooms beneath it. Prints each breach; exit status 1 when any."""
import pathlib
import re
import sys

# What each room of velmora/ may include besides itself. Tests may also include test helpers.
ALLOWED = {
    "system": set(),
    "record": {"system"},
    "word97": set(),
    "report": {"system", "record", "word97", "office"},
    "office": {"system"},
    "archive": {"system", "record"},
    "table": {"system", "record"},
    "cli": {"system", "record", "word97", "report", "office", "archive"},
    "desktop": {"system"},
    "widgets": set(),
    "app": {"system", "record", "report", "office", "desktop", "widgets", "archive", "table"},
}
# The report room sees of the office nothing but its interface.
REPORT_SEES_OF_OFFICE = {"office/office_automation.h"}
TEST_FILE = re.compile(r"(_test|_tests|_benchmark|_pictures|_fake_office_main)\.cpp$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def breaches(root: pathlib.Path):
    for path in sorted((root / "velmora").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        room = path.relative_to(root / "velmora").parts[0]
        is_test = bool(TEST_FILE.search(path.name)) or path.name.endswith("_test_support.h")
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if included.endswith(".moc"):
                continue
            where = f"{path.relative_to(root)}: \"{included}\""
            if "/" not in included:
                yield f"{where} names no folder"
                continue
            target = included.split("/")[0]
            if target == room or (is_test and target == "support"):
                continue
            if target not in ALLOWED.get(room, set()):
                yield f"{where}: {room} may not include {target}"
            elif room == "report" and target == "office" and included not in REPORT_SEES_OF_OFFICE:
                yield f"{where}: the report sees only the office's interface"
    for path in sorted(root.rglob("CMakeLists.txt")):
        if "build" in path.relative_to(root).parts:
            continue
        text = path.read_text(encoding="utf-8")
        if re.search(r"target_include_directories\([^)]*\$\{CMAKE_CURRENT_SOURCE_DIR\}\)", text):
            yield f"{path.relative_to(root)}: a target exports its own folder"


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(breaches(root))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
