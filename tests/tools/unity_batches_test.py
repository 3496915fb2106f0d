#!/usr/bin/env python3
"""The unity batch planner: which sources may share one compile."""
import os
import subprocess
import sys
import tempfile
import unittest

PLANNER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "unity_batches.py")


def plan(sources, size=8, included=None):
    """Writes the sources (and the files they include), plans the sources and
    returns the batches as lists of file names (a source compiled alone is a
    batch of one)."""
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in (included or {}).items():
            with open(os.path.join(tmp, name), "w") as f:
                f.write(text)
        paths = []
        for name, text in sources.items():
            path = os.path.join(tmp, name)
            with open(path, "w") as f:
                f.write(text)
            paths.append(path)
        out = os.path.join(tmp, "out")
        planned = subprocess.run([sys.executable, PLANNER, str(size), out, *paths], check=True,
                                 capture_output=True, text=True).stdout.split()
        batches = []
        for entry in planned:
            if os.path.dirname(entry) == out:
                with open(entry) as f:
                    included = [line.split('"')[1] for line in f if line.startswith("#include")]
                # Included by a path relative to the batch file.
                batches.append(sorted(os.path.basename(os.path.normpath(os.path.join(out, i))) for i in included))
            else:
                batches.append([os.path.basename(entry)])
        return sorted(batches)


class UnityBatchesTest(unittest.TestCase):
    def test_which_sources_share_a_batch(self):
        helper = "namespace {\n\nint helper(int x)\n{\n    return x;\n}\n\n}\n"
        cases = [
            ("unrelated sources share one", {"a.cpp": "int f();\n", "b.cpp": "int g();\n"}, [["a.cpp", "b.cpp"]]),
            ("one anonymous helper in two", {"a.cpp": helper, "b.cpp": helper}, [["a.cpp"], ["b.cpp"]]),
            ("a static constant in two",
             {"a.cpp": "static const int Limit = 1;\n", "b.cpp": "constexpr int Limit = 2;\n"}, [["a.cpp"], ["b.cpp"]]),
            ("a fixture type in two", {"a.cpp": "namespace {\nstruct Case\n{\n};\n}\n",
                                       "b.cpp": "namespace {\nstruct Case\n{\n};\n}\n"}, [["a.cpp"], ["b.cpp"]]),
            ("the same alias in two", {"a.cpp": "using Bytes = Writer;\n", "b.cpp": "using Bytes = Writer;\n"},
             [["a.cpp", "b.cpp"]]),
            ("an alias of another meaning", {"a.cpp": "using Bytes = Writer;\n", "b.cpp": "using Bytes = Reader;\n"},
             [["a.cpp"], ["b.cpp"]]),
            ("overloads of a declared function", {"a.cpp": "void push(int v)\n{\n}\n", "b.cpp": "void push(bool v)\n{\n}\n"},
             [["a.cpp", "b.cpp"]]),
            ("members of one class", {"a.cpp": "void Foo::run()\n{\n}\n", "b.cpp": "void Foo::stop()\n{\n}\n"},
             [["a.cpp", "b.cpp"]]),
            ("names inside a function body", {"a.cpp": "void f()\n{\nint x = 1;\n}\n", "b.cpp": "void g()\n{\nint x = 2;\n}\n"},
             [["a.cpp", "b.cpp"]]),
            ("a brace in a raw string", {"a.cpp": 'const char* css = R"(a {)";\nnamespace {\nint helper();\n}\n',
                                         "b.cpp": "namespace {\nint helper();\n}\n"}, [["a.cpp"], ["b.cpp"]]),
            ("another file-scope using namespace",
             {"a.cpp": "using namespace one;\n", "b.cpp": "using namespace two;\n", "c.cpp": "using namespace one;\n"},
             [["a.cpp", "c.cpp"], ["b.cpp"]]),
            ("a using namespace after sources without one",
             {"a.cpp": "int f();\n", "b.cpp": "using namespace one;\n", "c.cpp": "int h();\n"},
             [["a.cpp", "b.cpp"], ["c.cpp"]]),
            ("Xlib's macros", {"a.cpp": "#include <X11/Xlib.h>\n", "b.cpp": "int g();\n", "c.cpp": "int h();\n"},
             [["a.cpp"], ["b.cpp", "c.cpp"]]),
            ("a constant after a digit separator",
             {"a.cpp": "namespace {\nconstexpr int Start = 50'000;\nconstexpr int Now = 1;\n}\n",
              "b.cpp": "namespace {\nconstexpr int Now = 2;\n}\n"}, [["a.cpp"], ["b.cpp"]]),
            ("a macro left defined", {"a.cpp": "#define Entry one\n", "b.cpp": "#define Entry two\n"},
             [["a.cpp"], ["b.cpp"]]),
            ("a macro undefined again", {"a.cpp": "#define Entry one\n#undef Entry\n", "b.cpp": "#define Entry two\n#undef Entry\n"},
             [["a.cpp", "b.cpp"]]),
        ]
        for name, sources, expected in cases:
            with self.subTest(name):
                self.assertEqual(plan(sources), expected)

    def test_a_wrapper_counts_the_source_it_includes(self):
        wrapped = {"one.cpp": "namespace {\nint helper();\n}\n", "two.cpp": "namespace {\nint helper();\n}\n",
                   "three.cpp": "using namespace one;\nint g();\n"}
        wrappers = {name: f'#define Entry {name[:-4]}\n#include "{wrapped_name}"\n#undef Entry\n'
                    for name, wrapped_name in [("wthree.cpp", "three.cpp"), ("wone.cpp", "one.cpp"), ("wtwo.cpp", "two.cpp")]}
        wrappers["other.cpp"] = "int h();\n"
        self.assertEqual(plan(wrappers, included=wrapped), [["other.cpp", "wone.cpp"], ["wthree.cpp"], ["wtwo.cpp"]])

    def test_batches_hold_at_most_their_size(self):
        sources = {f"s{i}.cpp": f"int f{i}();\n" for i in range(5)}
        self.assertEqual(sorted(len(b) for b in plan(sources, size=2)), [1, 2, 2])


if __name__ == "__main__":
    unittest.main()
