#!/usr/bin/env python3
"""Checks the house plan of the sources: every include names its folder from its program's
include root, and a room includes only the rooms the plan allows it. Prints each breach; exit
status 1 when any."""
import pathlib
import re
import sys

# The rooms of each program's include root, and what each may include besides itself. Tests may
# also include test helpers ("support/…").
PLAN = {
    "velmora": {
        "system": set(),
        "record": {"system"},
        "word97": set(),
        "report": {"system", "record", "word97", "office"},
        "office": {"system"},
        "archive": {"system", "record"},
        # Tables (CSV, .xlsx) of the archive's rows; no database.
        "table": {"system", "record"},
        "cli": {"system", "record", "word97", "report", "office", "archive"},
        "desktop": {"system"},
        "widgets": set(),
        "icon": set(),
        # The record viewer, shared by both programs' windows.
        "viewer": {"system", "record", "desktop", "widgets"},
        # Velmora's windows and velmora-archive's window: neither includes the other's.
        "manager": {"system", "record", "report", "office", "desktop", "widgets", "archive",
                    "icon", "viewer"},
        "archive_window": {"system", "record", "report", "office", "desktop", "widgets",
                           "archive", "table", "icon", "viewer"},
    },
    # The calculator shares no code with Velmora, so that either can change alone.
    "rescalc": {
        "core": set(),
        "window": {"core"},
        "icon": set(),
    },
}
# The report room sees of the office nothing but its interface.
REPORT_SEES_OF_OFFICE = {"office/office_automation.h"}
TEST_FILE = re.compile(r"(_test|_tests|_benchmark|_pictures|_fake_office_main)\.cpp$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def include_breaches(root: pathlib.Path, program: str, rooms: dict):
    for path in sorted((root / program).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        room = path.relative_to(root / program).parts[0]
        if room not in rooms:
            yield f"{path.relative_to(root)}: {program}/{room} is no room of the house plan"
            continue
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
            if target not in rooms.get(room, set()):
                yield f"{where}: {room} may not include {target}"
            elif room == "report" and target == "office" and included not in REPORT_SEES_OF_OFFICE:
                yield f"{where}: the report sees only the office's interface"


def cmake_breaches(root: pathlib.Path):
    for path in sorted(root.rglob("CMakeLists.txt")):
        parts = path.relative_to(root).parts
        if "build" in parts:
            continue
        text = path.read_text(encoding="utf-8")
        if re.search(r"target_include_directories\([^)]*\$\{CMAKE_CURRENT_SOURCE_DIR\}\)", text):
            yield f"{path.relative_to(root)}: a target exports its own folder"
        if parts[0] == "rescalc" and re.search(r"\bvelmora_\w+|/velmora\b", text):
            yield f"{path.relative_to(root)}: rescalc uses nothing of Velmora"


def breaches(root: pathlib.Path):
    for program, rooms in PLAN.items():
        yield from include_breaches(root, program, rooms)
    yield from cmake_breaches(root)


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(breaches(root))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
