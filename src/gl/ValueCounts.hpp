// How many values an OpenGL query or parameter of a given name reads or writes,
// for the state values, shader and program parameters and light parameters
// that this library's users pass. The array forms of GL refuse shorter arrays.
#pragma once

#include <cstdint>
#include <span>

namespace kivo::detail {

struct ValueCount {
    std::uint32_t pname;
    std::uint32_t count;
};

// State values of glGetIntegerv/glGetFloatv with a fixed count, sorted by
// name value (StateValueCounts.cpp). A name outside the table needs 16 values;
// the *_FORMATS lists need their current length.
std::span<const ValueCount> StateValueCounts() noexcept;

// glGetShaderiv parameters; a name outside the table needs 16 values.
std::span<const ValueCount> ShaderValueCounts() noexcept;

// glGetProgramiv parameters; a name outside the table needs 16 values.
std::span<const ValueCount> ProgramValueCounts() noexcept;

// glLightfv parameters; a name outside the table needs 4 values (the most any takes).
std::span<const ValueCount> LightValueCounts() noexcept;

// The list-valued state values: each holds as many values as the state value
// `length` says (NUM_COMPRESSED_TEXTURE_FORMATS for COMPRESSED_TEXTURE_FORMATS ...).
struct ListValue {
    std::uint32_t pname;
    std::uint32_t length;
};
std::span<const ListValue> StateValueLists() noexcept;

// The count for `pname` in `table`, or `otherwise`.
std::uint32_t CountOf(std::span<const ValueCount> table, std::uint32_t pname,
                      std::uint32_t otherwise) noexcept;

} // namespace kivo::detail
