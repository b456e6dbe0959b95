// Replaces the 36 entry-point fields of GL with recorders for the lifetime of
// one object, so a test can see which OpenGL functions an operation called
// (and with which integer and pointer arguments) without a context. The fields
// are restored on destruction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::testing {

struct RecordedCall {
    std::string function;            // "glUniform3fv"
    std::vector<std::uint64_t> args; // integers as their bits, pointers as addresses
};

class RecordingTable {
public:
    RecordingTable();
    ~RecordingTable();
    RecordingTable(const RecordingTable&) = delete;
    RecordingTable& operator=(const RecordingTable&) = delete;

    // The calls made through the table since construction (or Clear), in order.
    const std::vector<RecordedCall>& Calls() const;
    void Clear();

    // Sets the field named `function` to null; false when no field has that name.
    static bool SetNull(std::string_view function);

    // Every field name, in table order.
    static std::vector<std::string> FieldNames();
};

} // namespace kivo::testing
