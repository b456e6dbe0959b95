#!/usr/bin/env python3
"""The generator's refusals: a registry other than the pinned one, and a GL.hpp
whose hand-written operations the typed-only lists do not account for.

Usage: generator_test.py SOURCE_DIR GL_XML"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1))
GL_XML = os.path.abspath(sys.argv.pop(1))
GENERATOR = os.path.join(SOURCE, "scripts", "gl_registry.py")
GL_HPP = os.path.join(SOURCE, "include", "kivo", "GL.hpp")
PIN = os.path.join(SOURCE, "scripts", "gl_registry.pin")
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import gl_registry  # noqa: E402


def run(xml, gl_hpp, out, pin):
    return subprocess.run([sys.executable, GENERATOR, xml, gl_hpp, out, pin],
                          capture_output=True, text=True)


class Pin(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.out = os.path.join(self.scratch, "out")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def test_another_registry_is_refused_before_anything_is_written(self):
        changed = os.path.join(self.scratch, "gl.xml")
        with open(GL_XML, "rb") as f:
            data = bytearray(f.read())
        data[-2:-2] = b"<!-- a local edit -->"
        with open(changed, "wb") as f:
            f.write(data)
        result = run(changed, GL_HPP, self.out, PIN)
        self.assertEqual(result.returncode, 1)
        self.assertIn("is not the OpenGL registry kivo is made from", result.stderr)
        self.assertIn(gl_registry.read_pin(PIN)["sha256"], result.stderr)
        self.assertIn("Regenerating the OpenGL files", result.stderr)
        self.assertFalse(os.path.exists(self.out))

    def test_pinned_registry_writes_the_revision_into_every_file(self):
        result = run(GL_XML, GL_HPP, self.out, PIN)
        self.assertEqual(result.returncode, 0, result.stderr)
        revision = gl_registry.read_pin(PIN)["revision"]
        for folder, _, files in os.walk(self.out):
            for name in files:
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    head = f.read(2000)
                self.assertIn(f"Registry revision {revision}", head, name)
                self.assertIn("Apache-2.0", head, name)

    def test_malformed_pin_is_refused(self):
        for text in ["revision = 1.0\n", "sha256 = " + "0" * 64 + "\n",
                     'revision = 1.0"; evil();\nsha256 = ' + "0" * 64 + "\n"]:
            pin = os.path.join(self.scratch, "bad.pin")
            with open(pin, "w") as f:
                f.write(text)
            result = run(GL_XML, GL_HPP, self.out, pin)
            self.assertNotEqual(result.returncode, 0, text)
            self.assertIn("needs a '", result.stderr, text)


class TypedLists(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.commands = gl_registry.read_registry(GL_XML)[1]
        with open(GL_HPP, encoding="utf-8") as f:
            cls.gl_text = f.read()

    def problems(self, text):
        return gl_registry.typed_list_problems(text, self.commands)

    def test_the_committed_header_matches_the_lists(self):
        self.assertEqual(self.problems(self.gl_text), [])

    def test_a_new_hand_written_command_needs_a_decision(self):
        text = self.gl_text.replace(
            "    static bool HasExtension(",
            "    static void Hint(std::uint32_t target, std::uint32_t mode);\n"
            "    static bool HasExtension(", 1)
        self.assertEqual(len(self.problems(text)), 1)
        self.assertIn("GL.hpp writes Hint by hand", self.problems(text)[0])

    def test_a_listed_operation_that_gl_hpp_drops_is_reported(self):
        text = self.gl_text.replace("KIVO_DETAIL_UNIFORM_ARRAY(Uniform1fv,", "X(Uniform1fv,")
        self.assertEqual(self.problems(text),
                         ["Uniform1fv is listed but GL.hpp does not write it by hand"])

    def test_operations_that_are_no_commands_are_ignored(self):
        text = self.gl_text.replace(
            "    static bool HasExtension(",
            "    static void SomethingOfOurOwn();\n    static bool HasExtension(", 1)
        self.assertEqual(self.problems(text), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
