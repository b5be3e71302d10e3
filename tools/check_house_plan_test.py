#!/usr/bin/env python3
"""The house-plan check on small trees of its own: each rule reports its breach, and what the
plan allows passes."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_house_plan  # noqa: E402


def breaches_of(files: dict) -> list:
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        return list(check_house_plan.breaches(root))


class IncludeRules(unittest.TestCase):
    CASES = [
        # file, what it includes, the breach reported (None: allowed)
        ("velmora/manager/main_window.cpp", "viewer/detail_window.h", None),
        ("velmora/archive_window/archive_window.cpp", "viewer/detail_window.h", None),
        ("velmora/archive_window/archive_window.cpp", "manager/main_window.h",
         "archive_window may not include manager"),
        ("velmora/manager/main_window.cpp", "archive_window/archive_model.h",
         "manager may not include archive_window"),
        ("velmora/viewer/detail_window.cpp", "manager/main_window.h",
         "viewer may not include manager"),
        ("velmora/viewer/detail_window.cpp", "report/report_writer.h",
         "viewer may not include report"),
        ("velmora/record/record_decoder.cpp", "desktop/toolkit.h",
         "record may not include desktop"),
        ("rescalc/window/calculator_window.cpp", "core/resonance_calculator.h", None),
        ("rescalc/window/calculator_window.cpp", "desktop/chinese_qt_texts.h",
         "window may not include desktop"),
        ("rescalc/core/numeric_operations.cpp", "record/test_record.h",
         "core may not include record"),
        ("velmora/system/platform.h", "core/numeric_operations.h",
         "system may not include core"),
        ("velmora/report/report_writer.cpp", "office/office_automation.h", None),
        ("velmora/report/report_writer.cpp", "office/office_start.h",
         "the report sees only the office's interface"),
        ("velmora/cli/rcpdump.cpp", "rcpdump.h", "names no folder"),
        ("velmora/manager/main_window_test.cpp", "support/fake_office.h", None),
        ("velmora/manager/main_window.cpp", "support/fake_office.h",
         "manager may not include support"),
        ("velmora/gadgets/gadget.cpp", "system/platform.h",
         "velmora/gadgets is no room of the house plan"),
    ]

    def test_each_include_as_the_plan_says(self):
        for name, included, breach in self.CASES:
            with self.subTest(file=name, include=included):
                found = breaches_of({name: f'#include "{included}"\n'})
                if breach is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(name, found[0])
                    self.assertIn(breach, found[0])


class CMakeRules(unittest.TestCase):
    def test_rescalc_links_nothing_of_velmora(self):
        for text in ("target_link_libraries(rescalc_window PUBLIC velmora_system)\n",
                     "target_sources(rescalc PRIVATE ${PROJECT_SOURCE_DIR}/velmora/x.cpp)\n"):
            with self.subTest(text=text):
                self.assertEqual(breaches_of({"rescalc/window/CMakeLists.txt": text}),
                                 ["rescalc/window/CMakeLists.txt: rescalc uses nothing of Velmora"])
        self.assertEqual(breaches_of({"velmora/cli/CMakeLists.txt":
                                      "target_link_libraries(rcpdump PRIVATE velmora_rcpdump)\n"}),
                         [])

    def test_a_target_exporting_its_own_folder_is_reported(self):
        self.assertEqual(
            breaches_of({"velmora/record/CMakeLists.txt":
                         "target_include_directories(r PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n"}),
            ["velmora/record/CMakeLists.txt: a target exports its own folder"])


class Program(unittest.TestCase):
    def test_a_breach_is_printed_and_fails_the_check(self):
        with tempfile.TemporaryDirectory() as folder:
            source = pathlib.Path(folder) / "velmora" / "archive_window" / "archive_window.cpp"
            source.parent.mkdir(parents=True)
            source.write_text('#include "manager/main_window.h"\n', encoding="utf-8")
            run = subprocess.run([sys.executable, check_house_plan.__file__, folder],
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertIn("archive_window may not include manager", run.stdout)


if __name__ == "__main__":
    unittest.main()
