#!/usr/bin/env python3
"""The include checker on small trees: what it lets through and what it reports."""

import os
import tempfile
import unittest

import check_includes

# Every tree below has these headers, one a layer; a case adds the file under test.
HEADERS = [
    "pc/machine.h",
    "console/console.h",
    "fakeide/frame/frame.h",
    "fakeide/menu/engine.h",
    "fakeide/gags/ascii_gag.h",
    "fakeide/shell/dispatch.h",
    "host/common/host.h",
    "host/tty/frame_writer.h",
    "main/launch.h",
]

# (name, path of the file under test, its text, what the one expected report says; None: no report)
CASES = [
    ("program_includes_console_and_pc", "fakeide/gags/clock_gag.cpp",
     '#include "console/console.h"\n#include "pc/machine.h"\n', None),
    ("gag_includes_the_frame_below_it", "fakeide/gags/clock_gag.cpp",
     '#include "fakeide/frame/frame.h"\n', None),
    ("a_folder_includes_itself", "fakeide/gags/clock_gag.cpp", '#include "fakeide/gags/ascii_gag.h"\n', None),
    ("shell_includes_every_fakeide_folder", "fakeide/shell/fakeide.cpp",
     '#include "fakeide/gags/ascii_gag.h"\n#include "fakeide/menu/engine.h"\n', None),
    ("a_layer_includes_its_own_subfolder", "roaches/sprites/table.cpp",
     '#include "roaches/roaches.h"\n', None),
    ("same_folder_include_without_a_path", "fakeide/gags/ascii_gag.cpp", '#include "ascii_gag.h"\n', None),
    ("system_headers_are_not_the_trees", "pc/font.cpp", "#include <vector>\n#include <SDL.h>\n", None),
    ("main_includes_a_program_and_a_host", "main/fakeide.cpp",
     '#include "fakeide/shell/dispatch.h"\n#include "host/tty/frame_writer.h"\n', None),
    ("tests_include_anything", "tests/host/rig.h", '#include "host/tty/frame_writer.h"\n', None),
    ("program_includes_a_host", "fakeide/gags/ascii_gag.cpp", '#include "host/tty/frame_writer.h"\n',
     "fakeide/gags may not include host/tty/frame_writer.h (host/tty)"),
    ("gag_includes_the_shell_above_it", "fakeide/gags/ascii_gag.cpp", '#include "fakeide/shell/dispatch.h"\n',
     "fakeide/gags may not include fakeide/shell/dispatch.h"),
    ("pc_includes_console", "pc/font.cpp", '#include "console/console.h"\n',
     "pc may not include console/console.h"),
    ("host_includes_a_program", "host/terminal/frame_writer.cpp", '#include "fakeide/frame/frame.h"\n',
     "host/terminal may not include fakeide/frame/frame.h"),
    ("sibling_hosts_stay_apart", "host/audio/sound.cpp", '#include "host/tty/frame_writer.h"\n',
     "host/audio may not include host/tty/frame_writer.h"),
    ("a_library_includes_main", "console/console.cpp", '#include "main/launch.h"\n',
     "console may not include main/launch.h"),
    ("angle_brackets_do_not_hide_a_wrong_arrow", "roaches/roaches.cpp", "#include <host/common/host.h>\n",
     "roaches may not include host/common/host.h"),
    ("spaces_after_the_hash", "picshow/viewer.cpp", '#  include "console/console.h"\n',
     "picshow may not include console/console.h"),
    ("a_quoted_include_that_names_no_file", "console/console.cpp", '#include "console/gone.h"\n',
     '#include "console/gone.h" names no file'),
    ("a_file_outside_every_layer", "widgets/widget.cpp", '#include "pc/machine.h"\n',
     "widgets/widget.cpp: in no layer"),
    ("a_folder_named_like_a_layer_is_not_it", "console2/console.cpp", '#include "pc/machine.h"\n',
     "console2/console.cpp: in no layer"),
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


class IncludeChecker(unittest.TestCase):
    def test_cases(self):
        for name, path, text, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                files = {header: "#pragma once\n" for header in HEADERS}
                files["roaches/roaches.h"] = "#pragma once\n"
                files[path] = text
                make_tree(root, files)
                problems = check_includes.wrong_includes(root)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(expected, problems[0])
                    if "may not include" in expected:
                        self.assertTrue(problems[0].startswith(f"{path}:1: "), problems[0])

    def test_build_trees_inside_the_source_are_not_read(self):
        with tempfile.TemporaryDirectory() as root:
            wrong = '#include "host/common/host.h"\n'
            make_tree(root, {
                "pc/machine.h": "#pragma once\n",
                "host/common/host.h": "#pragma once\n",
                "build/test/CMakeFiles/id.cpp": wrong,
                "b/CMakeCache.txt": "",
                "b/CMakeFiles/id.cpp": wrong,
                "elsewhere/CMakeFiles/id.cpp": wrong,
            })
            ignored = [os.path.join(root, "elsewhere")]
            self.assertEqual(check_includes.wrong_includes(root, ignored=ignored), [])

    def test_the_command_exits_1_with_a_report(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"pc/font.cpp": '#include "console/console.h"\n', "console/console.h": ""})
            self.assertEqual(check_includes.main(["check_includes.py", root]), 1)
            make_tree(root, {"pc/font.cpp": "#include <vector>\n"})
            self.assertEqual(check_includes.main(["check_includes.py", root]), 0)


if __name__ == "__main__":
    unittest.main()
