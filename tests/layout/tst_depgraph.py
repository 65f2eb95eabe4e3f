#!/usr/bin/env python3
"""The layout checker (scripts/depgraph --check) on a small tree of its own:
each rule is reported once where it is broken, and nothing that keeps them."""
import os
import subprocess
import sys
import tempfile
import unittest

DEPGRAPH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "depgraph")

TREE = {
    "core/a/x.h": """
#include <QString>
#include <QtCore/QList>
#include <curl/curl.h>
#include <QWidget>
#include <QtGui/QColor>
#include "core/b/y.h"
#include "gui/w/z.h"
void helper(int);
""",
    # Closes the circle core/a -> core/b -> core/a.
    "core/b/y.h": '#include "core/a/x.h"\nstruct Far : public Base {\n};\n',
    "core/b/y.cpp": '#include "core/b/y.h"\n#include "y.moc"\n',
    "core/top.h": '#include "core/b/y.h"\nclass Local;\n',
    "gui/w/z.h": """
#include <QWidget>
#include "core/top.h"
#include "gui/mainwindow/mainwindow.h"
#include "app/main.h"
class Local;
class Z {
    friend class Local;
    friend struct Far;  // defined in core/b
    friend bool operator==(const Z&, const Z&) = default;
    friend void helper(int);  // declared in core/a
    friend void inline_here() {}
};
""",
    "gui/w/local.h": "class Local {\n};\n",
    "gui/mainwindow/mainwindow.h": '#include "gui/w/z.h"\n',
    # The circle gui/w -> gui/mainwindow -> gui/w goes through the main
    # window's include above, reported there; it is not reported again.
    "app/main.cpp": '#include "gui/mainwindow/mainwindow.h"\n#include "cli/q.h"\n',
    "cli/q.h": '#include "core/top.h"\n',
    "cli/p.cpp": '#include "cli/q.h"\n#include "gui/w/local.h"\n',
    # Not checked.
    "tests/t.cpp": '#include "gui/mainwindow/mainwindow.h"\n#include <QWidget>\n',
    "bench/b.cpp": '#include "gui/mainwindow/mainwindow.h"\n',
}

EXPECTED = """\
cli/p.cpp: the command-line planner includes only core/ files and its own, not "gui/w/local.h"
core/a/x.h: a core file includes of Qt only QtCore headers, not <QWidget>
core/a/x.h: a core file includes of Qt only QtCore headers, not <QtGui/QColor>
core/a/x.h: a core file includes only core/ files, not "gui/w/z.h"
gui/w/z.h: only gui/mainwindow/ and app/ include the main window "gui/mainwindow/mainwindow.h"
gui/w/z.h: a window file includes only core/ and gui/ files, not "app/main.h"
gui/w/z.h: friend Far is declared in another folder (core/b/y.h)
gui/w/z.h: friend helper is declared in another folder (core/a/x.h)
core/a/x.h: folders include each other in a circle: core/a -> core/b -> core/a
"""


def check(root):
    return subprocess.run([sys.executable, DEPGRAPH, "--check", "--root", root], capture_output=True, text=True)


class TestDepgraph(unittest.TestCase):
    def write(self, root, files):
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def test_reports_each_broken_rule(self):
        with tempfile.TemporaryDirectory() as root:
            self.write(root, TREE)
            run = check(root)
            self.assertEqual(run.stdout, EXPECTED)
            self.assertEqual(run.returncode, 1, run.stderr)

    def test_a_tree_that_keeps_the_rules_passes(self):
        with tempfile.TemporaryDirectory() as root:
            self.write(root, {
                "core/a/x.h": '#include <QString>\n#include "core/b/y.h"\n',
                "core/b/y.h": "#include <vector>\n",
                "gui/w/z.h": '#include <QWidget>\n#include "core/a/x.h"\n',
                "gui/mainwindow/mainwindow.h": '#include "gui/w/z.h"\nclass F {\n    friend class G;\n};\n',
                "gui/mainwindow/g.h": "class G {};\n",
                "cli/p.cpp": '#include "core/a/x.h"\n',
            })
            run = check(root)
            self.assertEqual((run.returncode, run.stdout), (0, ""), run.stderr)


if __name__ == "__main__":
    unittest.main()
