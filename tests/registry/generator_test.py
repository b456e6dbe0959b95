#!/usr/bin/env python3
"""The generator's refusals (a registry other than the pinned one, a GL.hpp
whose hand-written operations the typed-only lists do not account for), and
the exported names of the generated commands, which must not depend on what
else the list holds.

Usage: generator_test.py SOURCE_DIR GL_XML"""

import copy
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

SOURCE = os.path.abspath(sys.argv.pop(1))
GL_XML = os.path.abspath(sys.argv.pop(1))
GENERATOR = os.path.join(SOURCE, "scripts", "gl_registry.py")
GL_HPP = os.path.join(SOURCE, "include", "kivo", "GL.hpp")
PIN = os.path.join(SOURCE, "scripts", "gl_registry.pin")
ABI_RECORD = os.path.join(SOURCE, "abi", "libkivo.so.0.symbols")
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


def defined_classes(notice, commands):
    """{operation: class} as the generated Commands.cpp defines them: the class
    is part of each definition's exported (mangled) name."""
    text = gl_registry.commands_cpp(notice, commands)
    return dict((op, cls) for cls, op in re.findall(r"detail::(GLCommands\d+)::(\w+)\(", text))


def recorded_classes(path):
    """{operation: class} of the generated commands in an ABI record
    (_ZN4kivo6detail11GLCommands54HintEjj is GLCommands5::Hint)."""
    prefix = "_ZN4kivo6detail"
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith(prefix):
                continue
            rest, names = line[len(prefix):], []
            while len(names) < 2 and (digits := re.match(r"\d+", rest)):
                end = digits.end() + int(digits.group(0))
                names.append(rest[digits.end():end])
                rest = rest[end:]
            if len(names) == 2 and re.fullmatch(r"GLCommands\d+", names[0]):
                found[names[1]] = names[0]
    return found


class StableNames(unittest.TestCase):
    """An edit of the command list renames no other command's exported symbol."""

    @classmethod
    def setUpClass(cls):
        cls.notice, cls.commands = gl_registry.read_registry(GL_XML)[:2]
        cls.base = defined_classes(cls.notice, cls.commands)

    @classmethod
    def named(cls, name, like="glDrawArrays"):
        command = copy.copy(next(c for c in cls.commands if c.name == like))
        command.name = name
        return command

    def test_edits_of_the_list_keep_every_other_commands_class(self):
        # A C form taken out for typed forms only, commands gone from and new to
        # the registry, at the front, in the middle and at the end of the list.
        def by_name(commands):
            return sorted(commands, key=lambda c: c.name)

        typed_only = gl_registry.TYPED_ONLY
        cases = [  # what, the list, TYPED_ONLY, the C forms gone
            ("Hint made typed-only", self.commands, typed_only | {"Hint"}, {"Hint"}),
            ("glGetError gone", [c for c in self.commands if c.name != "glGetError"], typed_only,
             {"GetError"}),
            ("the first command gone", self.commands[1:], typed_only, {self.commands[0].operation}),
            ("a command before all", [self.named("glAAAKivo")] + self.commands, typed_only, set()),
            ("a command in the middle", by_name(self.commands + [self.named("glDrawArraysKivo")]),
             typed_only, set()),
            ("a command after all", self.commands + [self.named("glZZZKivo")], typed_only, set()),
            ("forty commands in the middle",
             by_name(self.commands + [self.named(f"glKivo{n}") for n in range(40)]), typed_only,
             set()),
        ]
        for what, commands, typed, gone in cases:
            with self.subTest(what):
                with mock.patch.object(gl_registry, "TYPED_ONLY", typed):
                    edited = defined_classes(self.notice, commands)
                self.assertEqual(sorted(self.base.keys() - edited.keys()), sorted(gone))
                renamed = [op for op in self.base.keys() & edited.keys()
                           if self.base[op] != edited[op]]
                self.assertEqual(renamed, [])

    def test_every_class_is_declared_whatever_the_list_holds(self):
        text = gl_registry.commands_hpp(self.notice, [self.named("glKivo")])
        bases = re.search(r"struct GLCommands : ([^{]*)\{", text).group(1)
        self.assertEqual(bases.strip().split(", "),
                         [f"GLCommands{n}" for n in range(gl_registry.COMMAND_CLASSES)])

    def test_the_abi_record_follows_the_rule(self):
        # Changing COMMAND_CLASSES or the hash renames nearly every command: the
        # record of the release shows it here before the package check does.
        recorded = recorded_classes(ABI_RECORD)
        self.assertGreater(len(recorded), 2000)
        wrong = sorted(op for op, cls in recorded.items() if self.base.get(op, cls) != cls)
        self.assertEqual(wrong[:10], [], f"{len(wrong)} recorded commands in another class")


if __name__ == "__main__":
    unittest.main(verbosity=2)
