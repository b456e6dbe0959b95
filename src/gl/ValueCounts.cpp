#include "gl/ValueCounts.hpp"

#include <algorithm>
#include <cstddef>

#include "kivo/GL.hpp"

namespace kivo::detail {

namespace {

// clang-format off
constexpr ListValue kStateLists[] = {
    {GL::COMPRESSED_TEXTURE_FORMATS, GL::NUM_COMPRESSED_TEXTURE_FORMATS},
    {GL::PROGRAM_BINARY_FORMATS, GL::NUM_PROGRAM_BINARY_FORMATS},
    {GL::SHADER_BINARY_FORMATS, GL::NUM_SHADER_BINARY_FORMATS},
};

constexpr ValueCount kShaderValues[] = {
    {GL::SHADER_TYPE, 1},
    {GL::DELETE_STATUS, 1},
    {GL::COMPILE_STATUS, 1},
    {GL::INFO_LOG_LENGTH, 1},
    {GL::SHADER_SOURCE_LENGTH, 1},
};

constexpr ValueCount kProgramValues[] = {
    {GL::DELETE_STATUS, 1},
    {GL::LINK_STATUS, 1},
    {GL::VALIDATE_STATUS, 1},
    {GL::INFO_LOG_LENGTH, 1},
    {GL::ATTACHED_SHADERS, 1},
    {GL::ACTIVE_UNIFORMS, 1},
    {GL::ACTIVE_UNIFORM_MAX_LENGTH, 1},
    {GL::ACTIVE_ATTRIBUTES, 1},
    {GL::ACTIVE_ATTRIBUTE_MAX_LENGTH, 1},
    {GL::ACTIVE_UNIFORM_BLOCKS, 1},
    {GL::ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH, 1},
    {GL::PROGRAM_BINARY_LENGTH, 1},
    {GL::PROGRAM_BINARY_RETRIEVABLE_HINT, 1},
    {GL::PROGRAM_SEPARABLE, 1},
    {GL::TRANSFORM_FEEDBACK_BUFFER_MODE, 1},
    {GL::TRANSFORM_FEEDBACK_VARYINGS, 1},
    {GL::TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH, 1},
    {GL::ACTIVE_ATOMIC_COUNTER_BUFFERS, 1},
    {GL::GEOMETRY_VERTICES_OUT, 1},
    {GL::GEOMETRY_INPUT_TYPE, 1},
    {GL::GEOMETRY_OUTPUT_TYPE, 1},
    {GL::TESS_CONTROL_OUTPUT_VERTICES, 1},
    {GL::TESS_GEN_MODE, 1},
    {GL::TESS_GEN_SPACING, 1},
    {GL::TESS_GEN_VERTEX_ORDER, 1},
    {GL::TESS_GEN_POINT_MODE, 1},
    {GL::COMPUTE_WORK_GROUP_SIZE, 3},
};

constexpr ValueCount kLightValues[] = {
    {GL::AMBIENT, 4},
    {GL::DIFFUSE, 4},
    {GL::SPECULAR, 4},
    {GL::POSITION, 4},
    {GL::SPOT_DIRECTION, 3},
    {GL::SPOT_EXPONENT, 1},
    {GL::SPOT_CUTOFF, 1},
    {GL::CONSTANT_ATTENUATION, 1},
    {GL::LINEAR_ATTENUATION, 1},
    {GL::QUADRATIC_ATTENUATION, 1},
};
// clang-format on

constexpr std::uint32_t kUnlistedState = 16;
constexpr std::uint32_t kUnlistedLight = 4;

} // namespace

std::span<const ValueCount> ShaderValueCounts() noexcept {
    return kShaderValues;
}
std::span<const ValueCount> ProgramValueCounts() noexcept {
    return kProgramValues;
}
std::span<const ValueCount> LightValueCounts() noexcept {
    return kLightValues;
}
std::span<const ListValue> StateValueLists() noexcept {
    return kStateLists;
}

std::uint32_t CountOf(std::span<const ValueCount> table, std::uint32_t pname,
                      std::uint32_t otherwise) noexcept {
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const ValueCount& r) { return r.pname == pname; });
    return row == table.end() ? otherwise : row->count;
}

namespace {

// The number of values glGetIntegerv/glGetFloatv write for `pname`; 0 when
// the library does not know it. The lists read their length (one call).
std::uint32_t StateCount(std::uint32_t pname) {
    const auto list = std::find_if(std::begin(kStateLists), std::end(kStateLists),
                                   [&](const ListValue& l) { return l.pname == pname; });
    if (list != std::end(kStateLists)) {
        std::int32_t length = 0;
        gl11::glGetIntegerv(list->length, &length);
        return static_cast<std::uint32_t>(std::max(length, 0));
    }
    const std::span<const ValueCount> sorted = StateValueCounts();
    const auto row = std::lower_bound(
        sorted.begin(), sorted.end(), pname,
        [](const ValueCount& r, std::uint32_t wanted) { return r.pname < wanted; });
    return row != sorted.end() && row->pname == pname ? row->count : 0;
}

// A plain pointer is the address of one value: refuses `needed` more.
void RequireOneValue(const char* operation, std::uint32_t needed) {
    if (needed > 1) [[unlikely]] {
        ThrowPointerTooShort(operation, needed);
    }
}

} // namespace

void RequireStateValues(const char* operation, std::uint32_t pname, std::size_t given) {
    const std::uint32_t count = StateCount(pname);
    const bool list = std::any_of(std::begin(kStateLists), std::end(kStateLists),
                                  [&](const ListValue& l) { return l.pname == pname; });
    RequireElements(operation, count != 0 || list ? count : kUnlistedState, given);
}

void RequireOneStateValue(const char* operation, std::uint32_t pname) {
    RequireOneValue(operation, StateCount(pname));
}

void RequireOneShaderValue(const char* operation, std::uint32_t pname) {
    RequireOneValue(operation, CountOf(kShaderValues, pname, 0));
}

void RequireOneProgramValue(const char* operation, std::uint32_t pname) {
    RequireOneValue(operation, CountOf(kProgramValues, pname, 0));
}

void RequireShaderValues(const char* operation, std::uint32_t pname, std::size_t given) {
    RequireElements(operation, CountOf(kShaderValues, pname, kUnlistedState), given);
}

void RequireProgramValues(const char* operation, std::uint32_t pname, std::size_t given) {
    RequireElements(operation, CountOf(kProgramValues, pname, kUnlistedState), given);
}

void RequireLightValues(const char* operation, std::uint32_t pname, std::size_t given) {
    RequireElements(operation, CountOf(kLightValues, pname, kUnlistedLight), given);
}

} // namespace kivo::detail
