// Each of the 36 entry-point fields set to null in turn: every operation that
// calls through it throws MissingEntryPoint naming that function and its own
// name, and no OpenGL function is called (the other fields record calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RecordingTable.hpp"
#include "kivo/GL.hpp"

using kivo::GL;
using kivo::MissingEntryPoint;
using kivo::testing::RecordingTable;

namespace {

// One way to call a public operation. The name must match the start of the exception text exactly,
// without the parentheses, because the tests build the expected message from it.
struct Operation {
    std::string name; // "GL::UseProgram"
    std::function<void()> call;
};

// Maps each entry-point field to the operations that go through it, with a row for each overload
// or variant, since each could miss the null check on its own. The tests below walk this map, so a
// new field or overload needs a row here. A repeated key would be dropped silently by std::map, so
// further operations belong in the existing entry.
std::map<std::string, std::vector<Operation>> OperationsByField() {
    // These are static because the lambdas capture nothing and still use them after this function
    // has returned. Their sizes satisfy the length checks of the array forms: 16 floats cover one
    // 4x4 matrix, and 4 names cover the request for 2.
    static std::array<float, 16> floats{};
    static std::array<std::int32_t, 16> ints{};
    static std::array<std::uint32_t, 4> names{};
    // Ends in a zero byte, as the span overloads take a C string given as bytes.
    static const std::uint8_t name[] = {'m', 'v', 'p', 0};
    static const kivo::Matrix4x4 matrix{};
    // The arguments only have to pass the wrappers' own checks. Object names such as 1 need not
    // exist, because the recording table stands in for the driver. GetShaderInfoLog is listed
    // under two fields, as it depends on both glGetShaderiv and glGetShaderInfoLog.
    return {
        {"glActiveTexture", {{"GL::ActiveTexture", [] { GL::ActiveTexture(GL::TEXTURE0); }}}},
        {"glAttachShader", {{"GL::AttachShader", [] { GL::AttachShader(1, 2); }}}},
        {"glBindBuffer", {{"GL::BindBuffer", [] { GL::BindBuffer(GL::ARRAY_BUFFER, 1); }}}},
        {"glBindFramebufferEXT",
         {{"GL::BindFramebufferEXT", [] { GL::BindFramebufferEXT(GL::FRAMEBUFFER, 1); }}}},
        {"glBindRenderbuffer",
         {{"GL::BindRenderbuffer", [] { GL::BindRenderbuffer(GL::RENDERBUFFER, 1); }}}},
        {"glBindVertexArray", {{"GL::BindVertexArray", [] { GL::BindVertexArray(1); }}}},
        {"glBufferData",
         {{"GL::BufferData", [] { GL::BufferData(GL::ARRAY_BUFFER, floats, GL::STATIC_DRAW); }},
          {"GL::BufferData",
           [] { GL::BufferData(GL::ARRAY_BUFFER, 16, nullptr, GL::STATIC_DRAW); }}}},
        {"glBufferSubData",
         {{"GL::BufferSubData", [] { GL::BufferSubData(GL::ARRAY_BUFFER, 0, floats); }},
          {"GL::BufferSubData", [] { GL::BufferSubData(GL::ARRAY_BUFFER, 0, 4, floats.data()); }}}},
        {"glCompileShader", {{"GL::CompileShader", [] { GL::CompileShader(1); }}}},
        {"glCreateProgram", {{"GL::CreateProgram", [] { GL::CreateProgram(); }}}},
        {"glCreateShader", {{"GL::CreateShader", [] { GL::CreateShader(GL::VERTEX_SHADER); }}}},
        {"glDeleteBuffers", {{"GL::DeleteBuffer", [] { GL::DeleteBuffer(1); }}}},
        {"glDeleteShader", {{"GL::DeleteShader", [] { GL::DeleteShader(1); }}}},
        {"glDeleteVertexArrays", {{"GL::DeleteVertexArray", [] { GL::DeleteVertexArray(1); }}}},
        {"glDisableVertexAttribArray",
         {{"GL::DisableVertexAttribArray", [] { GL::DisableVertexAttribArray(0); }},
          {"GL::DisableVertexAttribArray", [] { GL::DisableVertexAttribArray(std::size_t{0}); }}}},
        {"glEnableVertexAttribArray",
         {{"GL::EnableVertexAttribArray", [] { GL::EnableVertexAttribArray(0); }},
          {"GL::EnableVertexAttribArray", [] { GL::EnableVertexAttribArray(0u); }}}},
        {"glFramebufferRenderbuffer",
         {{"GL::FramebufferRenderbuffer",
           [] {
               GL::FramebufferRenderbuffer(GL::FRAMEBUFFER, GL::DEPTH_ATTACHMENT, GL::RENDERBUFFER,
                                           1);
           }}}},
        {"glFramebufferTexture2DEXT",
         {{"GL::FramebufferTexture2DEXT",
           [] {
               GL::FramebufferTexture2DEXT(GL::FRAMEBUFFER, GL::COLOR_ATTACHMENT0, GL::TEXTURE_2D,
                                           1, 0);
           }}}},
        {"glGenBuffers",
         {{"GL::CreateBuffer", [] { GL::CreateBuffer(); }},
          {"GL::GenBuffer", [] { GL::GenBuffer(); }}}},
        {"glGenFramebuffersEXT",
         {{"GL::CreateFramebuffer", [] { GL::CreateFramebuffer(); }},
          {"GL::GenFramebuffersEXT", [] { GL::GenFramebuffersEXT(2, names); }},
          {"GL::GenFramebuffersEXT", [] { GL::GenFramebuffersEXT(1, names.data()); }}}},
        {"glGenRenderbuffers",
         {{"GL::CreateRenderbuffer", [] { GL::CreateRenderbuffer(); }},
          {"GL::GenRenderbuffers", [] { GL::GenRenderbuffers(2, names); }},
          {"GL::GenRenderbuffers", [] { GL::GenRenderbuffers(1, names.data()); }},
          {"GL::GenRenderbuffer", [] { GL::GenRenderbuffer(); }}}},
        {"glGenVertexArrays",
         {{"GL::CreateVertexArray", [] { GL::CreateVertexArray(); }},
          {"GL::GenVertexArray", [] { GL::GenVertexArray(); }}}},
        {"glGetAttribLocation",
         {{"GL::GetAttribLocation", [] { GL::GetAttribLocation(1, "pos"); }},
          {"GL::GetAttribLocation", [] { GL::GetAttribLocation(1, std::span(name)); }}}},
        {"glGetProgramiv",
         {{"GL::GetProgramiv", [] { GL::GetProgramiv(1, GL::LINK_STATUS, ints); }},
          {"GL::GetProgramiv", [] { GL::GetProgramiv(1, GL::LINK_STATUS); }},
          {"GL::GetProgramiv", [] { GL::GetProgramiv(1, GL::LINK_STATUS, ints.data()); }}}},
        {"glGetShaderiv",
         {{"GL::GetShaderiv", [] { GL::GetShaderiv(1, GL::COMPILE_STATUS, ints); }},
          {"GL::GetShaderiv", [] { GL::GetShaderiv(1, GL::COMPILE_STATUS); }},
          {"GL::GetShaderiv", [] { GL::GetShaderiv(1, GL::COMPILE_STATUS, ints.data()); }},
          {"GL::GetShaderInfoLog", [] { GL::GetShaderInfoLog(1); }}}},
        {"glGetShaderInfoLog", {{"GL::GetShaderInfoLog", [] { GL::GetShaderInfoLog(1); }}}},
        {"glGetUniformLocation",
         {{"GL::GetUniformLocation", [] { GL::GetUniformLocation(1, "mvp"); }},
          {"GL::GetUniformLocation", [] { GL::GetUniformLocation(1, std::span(name)); }}}},
        {"glLinkProgram", {{"GL::LinkProgram", [] { GL::LinkProgram(1); }}}},
        {"glRenderbufferStorage",
         {{"GL::RenderbufferStorage",
           [] { GL::RenderbufferStorage(GL::RENDERBUFFER, GL::DEPTH_COMPONENT16, 4, 4); }}}},
        {"glShaderSource",
         {{"GL::ShaderSource", [] { GL::ShaderSource(1, "void main() {}"); }},
          {"GL::ShaderSource", [] { GL::ShaderSource(1, std::span(name)); }}}},
        {"glUniform1i", {{"GL::Uniform1i", [] { GL::Uniform1i(0, 1); }}}},
        {"glUniform3fv",
         {{"GL::Uniform3fv", [] { GL::Uniform3fv(0, 1, floats); }},
          {"GL::Uniform3fv", [] { GL::Uniform3fv(0, 1, floats.data()); }}}},
        {"glUniform4fv",
         {{"GL::Uniform4fv", [] { GL::Uniform4fv(0, 1, floats); }},
          {"GL::Uniform4fv", [] { GL::Uniform4fv(0, 1, floats.data()); }}}},
        {"glUniformMatrix4fv",
         {{"GL::UniformMatrix4fv", [] { GL::UniformMatrix4fv(0, 1, 0, floats); }},
          {"GL::UniformMatrix4fv", [] { GL::UniformMatrix4fv(0, 1, 0, floats.data()); }},
          {"GL::UniformMatrix4fv", [] { GL::UniformMatrix4fv(0, 1, 0, matrix); }}}},
        {"glUseProgram", {{"GL::UseProgram", [] { GL::UseProgram(1); }}}},
        {"glVertexAttribPointer",
         {{"GL::VertexAttribPointer", [] { GL::VertexAttribPointer(0, 3, GL::FLOAT, 0, 12, 0); }},
          {"GL::VertexAttribPointer",
           [] { GL::VertexAttribPointer(0u, 3, GL::FLOAT, 0, 12, NULL); }},
          {"GL::VertexAttribPointer",
           [] { GL::VertexAttribPointer(0u, 3, GL::FLOAT, 0, 12, nullptr); }}}},
    };
}

// Keeps the map and the table in step: a field without a row would otherwise go untested without
// notice.
TEST(MissingEntryPoint, EveryFieldIsCovered) {
    const auto operations = OperationsByField();
    const auto fields = RecordingTable::FieldNames();
    // The fixed number makes a change in the number of table fields show up here, even when the
    // map was changed along with it.
    EXPECT_EQ(fields.size(), 36u);
    for (const std::string& field : fields) {
        EXPECT_TRUE(operations.contains(field)) << field << " has no row";
    }
    // The loop proves that no field lacks a row. Equal sizes then rule out the reverse, a row
    // whose key is not a field, such as a misspelt one.
    EXPECT_EQ(operations.size(), fields.size());
}

// Takes the operations one at a time, with just the field they are listed under set to null. For
// GetShaderInfoLog with glGetShaderInfoLog null this asks for more than a throw: the check has to
// come before the length query through glGetShaderiv, or that call would be recorded and the last
// expectation would fail.
TEST(MissingEntryPoint, EachNullFieldMakesItsOperationsThrowWithoutCallingOpenGL) {
    for (const auto& [field, operations] : OperationsByField()) {
        for (const Operation& op : operations) {
            // A new table for each operation gives an empty call list and loaded fields to start
            // from. It has to exist before SetNull, which changes one of its fields.
            RecordingTable table;
            // SetNull reports whether it knew the field. Without the assertion a wrong key would
            // leave all fields loaded, and the failure would seem to lie with the operation.
            ASSERT_TRUE(RecordingTable::SetNull(field));
            try {
                op.call();
                // Reached only if the call returned. ADD_FAILURE records the failure and lets the
                // remaining operations run.
                ADD_FAILURE() << op.name << " did not throw with " << field << " null";
            } catch (const MissingEntryPoint& e) {
                EXPECT_EQ(e.function(), field) << op.name;
                const std::string what = e.what();
                // rfind with position 0 can match only at the start, so a result of 0 means
                // "begins with". For UseProgram the text must begin "GL::UseProgram():
                // glUseProgram is not loaded", and whatever follows is left open.
                EXPECT_EQ(what.rfind(op.name + "(): " + field + " is not loaded", 0), 0u) << what;
            }
            // The streamed message is evaluated only when the expectation fails, that is when the
            // list is not empty, so front() has an element to return.
            EXPECT_TRUE(table.Calls().empty())
                << op.name << " called " << table.Calls().front().function;
        }
    }
}

// The counterpart of the test above: with nothing set to null, each operation reaches the field it
// is listed under. This shows that the rows are filed under the right key and that the throws came
// from the null field, not from bad arguments.
TEST(MissingEntryPoint, OperationsMakeOneCallThroughTheTableWhenLoaded) {
    for (const auto& [field, operations] : OperationsByField()) {
        for (const Operation& op : operations) {
            RecordingTable table;
            op.call();
            // An assertion and not an expectation, because the next check reads element 0.
            ASSERT_EQ(table.Calls().size(), 1u) << op.name;
            // GetShaderInfoLog stops after glGetShaderiv: the recorder reports no log.
            const bool logQuery = op.name == "GL::GetShaderInfoLog";
            // In the glGetShaderiv row both choices give the same name. The special case matters
            // for the glGetShaderInfoLog row, where the recorded function differs from the field.
            EXPECT_EQ(table.Calls()[0].function, logQuery ? "glGetShaderiv" : field) << op.name;
        }
    }
}

// Guards against keeping a copy of the pointer: the same operation succeeds, its field is set to
// null, and the next call must notice.
TEST(MissingEntryPoint, FieldsAreReadAtTheMomentOfTheCall) {
    RecordingTable table;
    GL::UseProgram(3);
    ASSERT_TRUE(RecordingTable::SetNull("glUseProgram"));
    EXPECT_THROW(GL::UseProgram(3), MissingEntryPoint);
    // Still one call, the first. The refused one left no trace in the table.
    EXPECT_EQ(table.Calls().size(), 1u);
}

} // namespace
