#!/usr/bin/env python3
"""Writes kivo's OpenGL command and enumerant files from the Khronos registry.

Usage: gl_registry.py GL_XML GL_HPP OUTPUT_DIR PIN

GL_HPP is include/kivo/GL.hpp: the constants it writes by hand are left out
of the generated ones (and checked against the registry), and the operations
it writes by hand are checked against TYPED_ONLY and WITH_C_FORM below.

PIN is scripts/gl_registry.pin, the revision and SHA-256 of the registry the
library is made from: a GL_XML with another checksum is refused (the set of
generated commands is the library's ABI), and the revision is written into
every generated file and returned by GL::RegistryRevision().

Reads gl.xml (Debian: khronos-api, /usr/share/khronos-api/gl.xml) and writes,
under OUTPUT_DIR:

  include/kivo/GLCommands.hpp    one declaration per command, in bases of class GL
  include/kivo/GLEnumerants.hpp  one constant per enumerant, in bases of class GL
  src/gl/CommandData.hpp         per command: name, versions, extensions (sorted by name)
  src/gl/RegistryTypes.hpp       per command: its function-pointer type (for build checks)
  src/gl/LinkedFunctions.hpp     the OpenGL 1.0 and 1.1 functions, linked by name
  src/gl/CommandIndex.hpp        each command's place in the complete table
  src/gl/Commands.cpp            the definitions of the GL::Name operations
  tests/CallEveryCommand.cpp     a call of every command with its C types (compiled only)
  tests/CoreEnumerants.inc       the values of the enumerants of OpenGL 1.0 to 4.6

Every command of OpenGL 1.0 to 4.6 and of every extension the registry marks
as supported by "gl" is written; every enumerant that those require. Python 3
standard library only.
"""

import hashlib
import os
import re
import sys
import xml.etree.ElementTree as ET

# Our own spelling of the registry's types (32- and 64-bit x86, Linux and Windows;
# kivo/GLTypes.hpp says what the pointer-sized ones are).
TYPES = {
    "GLenum": "std::uint32_t",
    "GLboolean": "std::uint8_t",
    "GLbitfield": "std::uint32_t",
    "GLvoid": "void",
    "GLbyte": "std::int8_t",
    "GLubyte": "std::uint8_t",
    "GLshort": "std::int16_t",
    "GLushort": "std::uint16_t",
    "GLint": "std::int32_t",
    "GLuint": "std::uint32_t",
    "GLclampx": "std::int32_t",
    "GLsizei": "std::int32_t",
    "GLfloat": "float",
    "GLclampf": "float",
    "GLdouble": "double",
    "GLclampd": "double",
    "GLeglClientBufferEXT": "void*",
    "GLeglImageOES": "void*",
    "GLchar": "char",
    "GLcharARB": "char",
    "GLhandleARB": "std::uint32_t",
    "GLhalfNV": "std::uint16_t",
    "GLfixed": "std::int32_t",
    "GLintptr": "kivo::GLintptr",
    "GLintptrARB": "kivo::GLintptr",
    "GLsizeiptr": "kivo::GLsizeiptr",
    "GLsizeiptrARB": "kivo::GLsizeiptr",
    "GLint64": "std::int64_t",
    "GLint64EXT": "std::int64_t",
    "GLuint64": "std::uint64_t",
    "GLuint64EXT": "std::uint64_t",
    "GLsync": "void*",
    "GLvdpauSurfaceNV": "kivo::GLintptr",
    "GLDEBUGPROC": "kivo::DebugProc",
    "GLDEBUGPROCARB": "kivo::DebugProc",
    "GLDEBUGPROCKHR": "kivo::DebugProc",
    "GLDEBUGPROCAMD": "kivo::DebugProcAMD",
    "GLVULKANPROCNV": "kivo::VulkanProcNV",
    "struct _cl_context": "void",
    "struct _cl_event": "void",
}

# Names that are object-like macros in common platform headers (windows.h
# defines FALSE, TRUE, NO_ERROR, WAIT_FAILED, DELETE and MemoryBarrier): the
# constant or operation takes a trailing underscore (GL::FALSE_, GL::MemoryBarrier_).
MACRO_NAMES = {"FALSE", "TRUE", "NO_ERROR", "WAIT_FAILED", "DELETE", "MemoryBarrier"}

# Parameter names that are macros on Windows (windef.h: near, far).
PARAMETER_NAMES = {"near": "nearVal", "far": "farVal"}

# Operations that GL.hpp writes by hand with typed forms (element arrays, text,
# offsets, single values). Their C form is left out where it would be the same
# call as a typed form or would take calls away from one (a C array would
# decay to the C form's pointer and skip the length check). Names GL.hpp
# writes by hand that are not listed here also get their C form beside the
# typed ones (TexImage2D with a const void* pixels, ShaderSource with counts
# and lengths, ...).
TYPED_ONLY = {
    "ActiveTexture", "AlphaFunc", "AttachShader", "BindBuffer", "BindFramebufferEXT",
    "BindRenderbuffer", "BindTexture", "BindVertexArray", "BlendFunc", "BufferData",
    "BufferSubData", "Clear", "ClearColor", "ClearDepth", "Color3ub", "Color4fv", "Color4ub",
    "ColorPointer", "CompileShader", "CreateProgram", "CreateShader", "DeleteShader",
    "DepthFunc", "DisableClientState", "DisableVertexAttribArray", "DrawArrays", "DrawBuffers",
    "DrawElements", "Enable", "EnableClientState", "EnableVertexAttribArray", "Finish", "Flush",
    "FramebufferRenderbuffer", "FramebufferTexture2DEXT", "GenFramebuffers", "GenFramebuffersEXT",
    "GenRenderbuffers", "GetAttribLocation", "GetFloatv", "GetIntegerv", "GetProgramiv",
    "GetShaderiv", "GetString", "GetStringi", "GetUniformLocation", "InterleavedArrays", "IsEnabled",
    "Lightf", "Lightfv", "LineWidth", "LinkProgram", "LoadIdentity", "MatrixMode",
    "NormalPointer", "Ortho", "PopMatrix", "PushMatrix", "Recti", "RenderbufferStorage",
    "Rotatef", "Scalef", "TexCoordPointer", "TexParameteri", "Translatef", "Uniform1fv",
    "Uniform1i", "Uniform1iv", "Uniform1uiv", "Uniform2fv", "Uniform2iv", "Uniform2uiv",
    "Uniform3fv", "Uniform3iv", "Uniform3uiv", "Uniform4fv", "Uniform4iv", "Uniform4uiv",
    "UniformMatrix2fv", "UniformMatrix3fv", "UniformMatrix4fv", "UseProgram",
    "VertexAttribPointer", "VertexPointer", "Viewport",
}

# Operations that GL.hpp writes by hand and that keep their C form beside the
# typed ones: the C form takes other arguments (a const void* pixels, counts
# and lengths of several strings, an address instead of an element array).
# Every registry command GL.hpp writes by hand is in exactly one of the two
# lists; the generator refuses a GL.hpp that adds one to neither.
WITH_C_FORM = {
    "DrawElementsInstanced", "GetProgramInfoLog", "GetShaderInfoLog", "ShaderSource",
    "TexImage2D", "TexSubImage2D",
}


def version_code(number):
    major, minor = number.split(".")
    return int(major) * 10 + int(minor)


def supports_gl(extension):
    return "gl" in extension.get("supported", "").split("|")


def for_gl(element):
    return element.get("api") in (None, "gl")


def c_type(element):
    """The type part of a <proto> or <param>, in our own types."""
    text = element.text or ""
    for child in element:
        if child.tag == "name":
            break
        if child.tag == "ptype":
            text += TYPES[child.text]
        text += child.tail or ""
    text = text.replace("struct ", "")
    text = re.sub(r"\s*\*\s*", "* ", text).strip()
    text = re.sub(r"\s+", " ", text)
    return text.replace("* *", "**")


class Command:
    def __init__(self, element):
        proto = element.find("proto")
        self.name = proto.find("name").text
        self.result = c_type(proto)
        self.params = []
        for param in element.findall("param"):
            name = param.find("name").text
            self.params.append((c_type(param), PARAMETER_NAMES.get(name, name)))
        self.compat = 0  # version that offers it in a compatibility context
        self.core = 0  # version from which a core profile offers it
        self.extensions = []  # (name, compatibility only)

    @property
    def operation(self):
        bare = self.name[2:]
        return bare + "_" if bare in MACRO_NAMES else bare

    def param_list(self):
        return ", ".join(f"{t} {n}" for t, n in self.params)

    def pointer_type(self):
        return f"{self.result} (KIVO_APIENTRY*)({', '.join(t for t, _ in self.params)})"


def read_registry(path):
    root = ET.parse(path).getroot()
    commands = {}
    for element in root.find("commands"):
        command = Command(element)
        commands[command.name] = command

    used = set()
    enum_names = set()
    core_enum_names = set()
    # The core profile, version by version: a removal takes a command away
    # until a later version requires it again.
    core_offered = {}
    features = [f for f in root.findall("feature") if f.get("api") == "gl"]
    features.sort(key=lambda f: version_code(f.get("number")))
    for feature in features:
        version = version_code(feature.get("number"))
        for require in feature.findall("require"):
            profile = require.get("profile")
            for item in require.findall("command"):
                name = item.get("name")
                used.add(name)
                if profile in (None, "compatibility") and commands[name].compat == 0:
                    commands[name].compat = version
                if profile in (None, "core") and name not in core_offered:
                    core_offered[name] = version
            enum_names.update(e.get("name") for e in require.findall("enum"))
            core_enum_names.update(e.get("name") for e in require.findall("enum"))
        for remove in feature.findall("remove"):
            if remove.get("profile") == "core":
                for item in remove.findall("command"):
                    core_offered.pop(item.get("name"), None)
    for name, version in core_offered.items():
        commands[name].core = version

    extension_count = 0
    for extension in root.find("extensions"):
        if not supports_gl(extension):
            continue
        extension_count += 1
        ext_name = extension.get("name")
        for require in extension.findall("require"):
            if not for_gl(require):
                continue
            compat_only = require.get("profile") == "compatibility"
            for item in require.findall("command"):
                name = item.get("name")
                used.add(name)
                links = commands[name].extensions
                if all(link[0] != ext_name for link in links):
                    links.append((ext_name, compat_only))
            enum_names.update(e.get("name") for e in require.findall("enum"))

    enums = {}
    for block in root.findall("enums"):
        for item in block.findall("enum"):
            if for_gl(item) and item.get("name") in enum_names:
                enums.setdefault(item.get("name"), (item.get("value"), item.get("type")))

    notice = root.find("comment").text.strip()
    ordered = sorted((commands[n] for n in used), key=lambda c: c.name)
    core_values = sorted({int(enums[n][0], 0) & 0xFFFFFFFF for n in core_enum_names
                          if enums[n][1] is None})
    return notice, ordered, enums, extension_count, core_values


def comment_block(notice, prefix="// "):
    lines = ["Generated by scripts/gl_registry.py from the Khronos OpenGL registry (gl.xml).",
             "Do not edit. What follows is derived from the registry and is under its",
             "licence, Apache-2.0, not under kivo's own (LICENSE). The registry's",
             "revision and notice:", ""]
    lines += notice.splitlines()
    return "\n".join((prefix + line).rstrip() for line in lines) + "\n"


def enumerant_name(registry_name):
    bare = registry_name[3:]
    if bare[0].isdigit():
        return "_" + bare
    if bare in MACRO_NAMES:
        return bare + "_"
    return bare


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# GL reaches the generated operations and constants through a few dozen small
# base classes, as g++ takes time quadratic in the member count of one class to
# declare its members, while each base class costs a little in every name
# lookup inside GL. The sizes are the fastest ones measured (the constants
# share one declaration per class).
#
# A command's C form is a static member of its class, so the class is part of
# the command's exported (mangled) name: kivo::detail::GLCommands11::Hint. The
# class is chosen from the command's registry name alone, never from its place
# in the list, so adding or removing a command, or moving one to TYPED_ONLY,
# leaves the exported name of every other command as it was. COMMAND_CLASSES
# and command_class() are therefore part of the ABI: changing either renames
# nearly every exported command (tests/registry/generator_test.py checks the
# rule against abi/libkivo.so.0.symbols).
COMMAND_CLASSES = 24
ENUMERANT_CHUNK = 512


def command_class(registry_name):
    """The class of a command's C form: the 32-bit FNV-1a hash of its registry
    name (glHint), modulo COMMAND_CLASSES."""
    digest = 0x811C9DC5
    for byte in registry_name.encode("ascii"):
        digest = ((digest ^ byte) * 0x01000193) & 0xFFFFFFFF
    return f"GLCommands{digest % COMMAND_CLASSES}"


def chunks(items, size):
    return [items[i:i + size] for i in range(0, len(items), size)]


def declared_commands(commands):
    """(class name, command) for each command GL gets a C form of, by class
    (GLCommands0 first) and by name within a class."""
    kept = [(command_class(c.name), c) for c in commands if c.operation not in TYPED_ONLY]
    return sorted(kept, key=lambda pair: (int(pair[0][len("GLCommands"):]), pair[1].name))


def bases_header(notice, what, includes, parts, whole):
    out = [comment_block(notice), "#pragma once\n\n"]
    out += [f"#include {i}\n" for i in includes + ['"kivo/detail/Visibility.hpp"']]
    out.append(f"\nKIVO_DETAIL_EXPORT_BEGIN\n\n// {what}\nnamespace kivo::detail {{\n\n")
    names = []
    for name, lines in parts:
        names.append(name)
        out.append(f"struct {name} {{\n" + "".join(lines) + "};\n")
    out.append(f"\nstruct {whole} : " + ", ".join(names) + " {};\n\n} // namespace kivo::detail\n"
               "KIVO_DETAIL_EXPORT_END\n")
    return "".join(out)


def global_types(text):
    """The types of `text` named from the global namespace (::std::uint32_t): in a
    class body, a plain std:: is first looked up among the class's members."""
    return re.sub(r"(?<![:\w])std::", "::std::", text)


# The fundamental types that are the fixed-width integers of TYPES on every
# target (glibc and MinGW-w64 on x86-64). The public declarations name them
# directly: a keyword needs no name lookup, which makes the three thousand
# declarations a fifth cheaper to compile. The definitions keep the std::
# names, and the generated source checks that both are the same types.
BUILTIN_INTEGERS = {
    "std::int8_t": "signed char",
    "std::uint8_t": "unsigned char",
    "std::int16_t": "short",
    "std::uint16_t": "unsigned short",
    "std::int32_t": "int",
    "std::uint32_t": "unsigned",
}


def builtin_integers(text):
    return re.sub(r"(?<![:\w])std::u?int(?:8|16|32)_t\b", lambda m: BUILTIN_INTEGERS[m.group(0)], text)


def commands_hpp(notice, commands):
    # Every class is declared, an empty one too, so the bases of GLCommands do
    # not depend on the list either.
    parts = {f"GLCommands{n}": [] for n in range(COMMAND_CLASSES)}
    for cls, c in declared_commands(commands):
        declaration = f"    static {c.result} {c.operation}({c.param_list()});\n"
        parts.setdefault(cls, []).append(global_types(builtin_integers(declaration)))
    return bases_header(notice, "The C forms of the OpenGL commands, static operations of kivo::GL.",
                        ["<cstdint>", '"kivo/GLTypes.hpp"'], parts.items(), "GLCommands")


def enumerant_value(value):
    number = int(value, 0)
    return value if number >= 0 else f"0x{number & 0xFFFFFFFF:X}"


def constants(cxx, members):
    """One declaration of the constants `members` ((name, value) pairs) of type
    `cxx`, one per line: the type is named once, and an unsigned literal needs
    no conversion, which keeps thousands of constants cheap to compile."""
    if not members:
        return []
    lines = [f"    static constexpr {cxx}\n"]
    lines += [f"        {m} = {v}u,\n" for m, v in members]
    lines[-1] = lines[-1][:-2] + ";\n"
    return lines


def enumerants_hpp(notice, enums, handwritten):
    members = []
    for name in sorted(enums):
        member = enumerant_name(name)
        if member in handwritten:
            continue
        value, kind = enums[name]
        members.append((member, enumerant_value(value), kind == "ull"))
    parts = []
    for n, part in enumerate(chunks(members, ENUMERANT_CHUNK)):
        lines = constants("std::uint32_t", [(m, v) for m, v, wide in part if not wide])
        lines += constants("std::uint64_t", [(m, v) for m, v, wide in part if wide])
        parts.append((f"GLEnumerants{n}", lines))
    return bases_header(notice, "The OpenGL enumerants, constants of kivo::GL.", ["<cstdint>"],
                        parts, "GLEnumerants")


def command_data(notice, commands, extension_count, revision):
    out = [comment_block(notice), "#pragma once\n\n#include \"gl/CommandInfo.hpp\"\n\n"]
    out.append("namespace kivo::detail {\n\n")
    out.append(f"// {len(commands)} commands of {extension_count} extensions and OpenGL 1.0 to 4.6,\n")
    out.append("// sorted by name: a command's index is its place in the complete table.\n")
    out.append(f"inline constexpr std::size_t kCommandCount = {len(commands)};\n")
    out.append(f'inline constexpr char kRegistryRevision[] = "{revision}";\n')
    out.append("inline constexpr CommandInfo kCommands[kCommandCount] = {\n")
    for c in commands:
        exts = " ".join(e for e, _ in c.extensions)
        compat_exts = " ".join(e for e, only in c.extensions if only)
        out.append(f'    {{"{c.name}", {c.compat}, {c.core}, "{exts}", "{compat_exts}"}},\n')
    out.append("};\n\n} // namespace kivo::detail\n")
    return "".join(out)


def registry_types(notice, commands, enums, handwritten):
    out = [comment_block(notice), "#pragma once\n\n#include <cstdint>\n\n#include \"kivo/GL.hpp\"\n\n"]
    out.append("// The function-pointer type of each command, by its name (KIVO_REGISTRY_COMMANDS\n")
    out.append("// lists them), and the registry's value of each constant GL.hpp writes by hand.\n")
    out.append("namespace kivo::registry {\n")
    for c in commands:
        out.append(f"using {c.name} = {c.pointer_type()};\n")
    out.append("namespace value {\n")
    for name in sorted(handwritten):
        out.append(f"inline constexpr std::uint64_t {name} = {enums['GL_' + name][0]};\n")
    out.append("} // namespace value\n} // namespace kivo::registry\n\n")
    out.append("#define KIVO_REGISTRY_COMMANDS(X) " + " ".join(f"X({c.name})" for c in commands) + "\n")
    out.append("#define KIVO_HANDWRITTEN_ENUMERANTS(X) " + " ".join(f"X({n})" for n in sorted(handwritten)) + "\n")
    return "".join(out)


def linked_functions(notice, commands):
    out = [comment_block(notice), "#pragma once\n\n#include \"kivo/GL.hpp\"\n\n"]
    out.append("// The OpenGL 1.0 and 1.1 functions, exported by libOpenGL and linked by name.\n")
    out.append("namespace kivo::detail::gl11 {\nextern \"C\" {\n")
    for c in commands:
        if 0 < c.compat <= 11:
            out.append(f"{c.result} KIVO_APIENTRY {c.name}({c.param_list()});\n")
    out.append("}\n} // namespace kivo::detail::gl11\n")
    return "".join(out)


def command_index(notice, commands):
    out = [comment_block(notice), "#pragma once\n\n#include <cstddef>\n\n"]
    out.append("// The place of each command in the complete table (sorted by name).\n")
    out.append("namespace kivo::detail::command {\nenum : std::size_t {\n")
    for c in commands:
        out.append(f"    {c.name},\n")
    out.append("};\n} // namespace kivo::detail::command\n")
    return "".join(out)


def commands_cpp(notice, commands):
    out = [comment_block(notice)]
    out.append('#include "gl/CommandIndex.hpp"\n#include "gl/CommandTable.hpp"\n'
               '#include "gl/LinkedFunctions.hpp"\n#include "kivo/GL.hpp"\n\n')
    out.append("#include <type_traits>\n\n")
    out.append("// GLCommands.hpp declares these with the fundamental types of the same widths.\n")
    for fixed, builtin in BUILTIN_INTEGERS.items():
        out.append(f"static_assert(std::is_same_v<{fixed}, {builtin}>);\n")
    out.append("\nnamespace kivo {\n\n")
    out.append("// OpenGL 1.0 and 1.1 call the linked functions; later commands go through the\n")
    out.append("// complete table, where null throws MissingEntryPoint.\n")
    for cls, c in declared_commands(commands):
        args = ", ".join(n for _, n in c.params)
        ret = "" if c.result == "void" else "return "
        if 0 < c.compat <= 11 and c.core == 0:
            # Removed from core profiles: refused there like a later removed command.
            call = (f'detail::RequireCompatibility(__func__, "{c.name}"), '
                    f"detail::gl11::{c.name}({args})")
        elif 0 < c.compat <= 11:
            call = f"detail::gl11::{c.name}({args})"
        else:
            call = f"KIVO_COMMAND({c.name})({args})"
        out.append(f"{c.result} detail::{cls}::{c.operation}({c.param_list()}) {{ {ret}{call}; }}\n")
    out.append("\n} // namespace kivo\n")
    return "".join(out)


def call_every_command(notice, commands):
    """A test source that calls every command through GL with its C types (never run)."""
    out = [comment_block(notice), '#include "kivo/GL.hpp"\n\n']
    out.append("// Compiles only if every command is callable as GL::Name with its C parameter\n")
    out.append("// types; the function is never called. The names with only typed forms are\n")
    out.append("// called through those by the suites.\n")
    out.append("void CallEveryOpenGLCommand() {\n    using kivo::GL;\n")
    for c in commands:
        if c.operation in TYPED_ONLY:
            continue
        args = ", ".join(f"static_cast<{t}>(0)" if t.endswith("*") else f"{t}{{}}"
                         for t, _ in c.params)
        out.append(f"    GL::{c.operation}({args});\n")
    out.append("}\n")
    return "".join(out)


def handwritten_constants(gl_text):
    return set(re.findall(r"static constexpr std::u?int32_t ([A-Z0-9_]+) =", gl_text))


def handwritten_operations(gl_text):
    """The names of the operations GL.hpp declares (static member functions, and
    the uniform forms its macros declare)."""
    declared = re.findall(r"^\s*static\s+(?:inline\s+)?[\w:<>,\s*&]+?\b([A-Z]\w*)\s*\(",
                          gl_text, re.M)
    declared += re.findall(r"^\s*KIVO_DETAIL_UNIFORM_\w+\(([A-Z]\w*),", gl_text, re.M)
    return set(declared)


def typed_list_problems(gl_text, commands):
    """What keeps TYPED_ONLY and WITH_C_FORM from matching GL.hpp, one line each."""
    operations = {c.operation for c in commands}
    handwritten = handwritten_operations(gl_text) & operations
    problems = []
    for name in sorted(TYPED_ONLY & WITH_C_FORM):
        problems.append(f"{name} is in both TYPED_ONLY and WITH_C_FORM")
    for name in sorted((TYPED_ONLY | WITH_C_FORM) - operations):
        problems.append(f"{name} is listed but is no command of the registry")
    for name in sorted((TYPED_ONLY | WITH_C_FORM) & operations - handwritten):
        problems.append(f"{name} is listed but GL.hpp does not write it by hand")
    for name in sorted(handwritten - TYPED_ONLY - WITH_C_FORM):
        problems.append(f"GL.hpp writes {name} by hand: add it to TYPED_ONLY (no C form) "
                        "or WITH_C_FORM (the C form beside the typed ones)")
    return problems


def read_pin(path):
    """The key = value lines of the pin file (comments start with #)."""
    pin = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                key, _, value = line.partition("=")
                pin[key.strip()] = value.strip()
    for key, form in (("revision", r"[\w.+~:-]+"), ("sha256", r"[0-9a-fA-F]{64}")):
        if not re.fullmatch(form, pin.get(key, "")):
            raise SystemExit(f"gl_registry.py: {path} needs a '{key} = ...' line ({form})")
    return pin


def pin_problem(xml_path, pin_path, pin):
    with open(xml_path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    if digest == pin["sha256"].lower():
        return None
    return (f"gl_registry.py: {xml_path} is not the OpenGL registry kivo is made from.\n"
            f"  its SHA-256:   {digest}\n"
            f"  {os.path.basename(pin_path)}: {pin['sha256']} (revision {pin['revision']}"
            + (f", {pin['source']}" if "source" in pin else "") + ")\n"
            "The generated commands are exported symbols of the library, so another registry\n"
            "changes its ABI. Build with that revision (cmake -DKIVO_GL_XML=PATH), or move kivo\n"
            "to this one deliberately: CONTRIBUTING.md, \"Regenerating the OpenGL files\".\n")


def main(argv):
    if len(argv) != 5:
        sys.stderr.write("usage: gl_registry.py GL_XML GL_HPP OUTPUT_DIR PIN\n")
        return 2
    xml_path, gl_hpp, out_dir, pin_path = argv[1], argv[2], argv[3], argv[4]
    pin = read_pin(pin_path)
    problem = pin_problem(xml_path, pin_path, pin)
    if problem:
        sys.stderr.write(problem)
        return 1
    registry_notice, commands, enums, extension_count, core_values = read_registry(xml_path)
    notice = (f"Registry revision {pin['revision']} (gl.xml SHA-256 {pin['sha256']}).\n\n"
              + registry_notice)
    with open(gl_hpp, encoding="utf-8") as f:
        gl_text = f.read()
    problems = typed_list_problems(gl_text, commands)
    if problems:
        sys.stderr.write("gl_registry.py: the typed-only list and GL.hpp differ:\n"
                         + "".join(f"  {p}\n" for p in problems))
        return 1
    handwritten = handwritten_constants(gl_text)
    missing = sorted(h for h in handwritten if "GL_" + h not in enums)
    if missing:
        sys.stderr.write(f"gl_registry.py: GL.hpp names constants the registry lacks: {missing}\n")
        return 1
    write(os.path.join(out_dir, "include/kivo/GLCommands.hpp"), commands_hpp(notice, commands))
    write(os.path.join(out_dir, "include/kivo/GLEnumerants.hpp"),
          enumerants_hpp(notice, enums, handwritten))
    write(os.path.join(out_dir, "src/gl/CommandData.hpp"),
          command_data(notice, commands, extension_count, pin["revision"]))
    write(os.path.join(out_dir, "src/gl/RegistryTypes.hpp"), registry_types(notice, commands, enums, handwritten))
    write(os.path.join(out_dir, "src/gl/LinkedFunctions.hpp"), linked_functions(notice, commands))
    write(os.path.join(out_dir, "src/gl/CommandIndex.hpp"), command_index(notice, commands))
    write(os.path.join(out_dir, "src/gl/Commands.cpp"), commands_cpp(notice, commands))
    write(os.path.join(out_dir, "tests/CallEveryCommand.cpp"), call_every_command(notice, commands))
    write(os.path.join(out_dir, "tests/CoreEnumerants.inc"),
          comment_block(notice) + "// The values of the enumerants of OpenGL 1.0 to 4.6, one per line.\n" +
          "".join(f"0x{v:04X},\n" for v in core_values))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
