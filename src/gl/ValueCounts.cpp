#include "gl/ValueCounts.hpp"

#include <algorithm>
#include <cstddef>

#include "kivo/GL.hpp"

namespace kivo::detail {

namespace {

// clang-format off
constexpr ValueCount kStateValues[] = {
    // Capabilities (enabled or not).
    {0x0B71, 1}, // DEPTH_TEST
    {0x0BE2, 1}, // BLEND
    {0x0B44, 1}, // CULL_FACE
    {0x0B50, 1}, // LIGHTING
    {0x4000, 1}, // LIGHT0
    {0x0BC0, 1}, // ALPHA_TEST
    {0x0DE1, 1}, // TEXTURE_2D
    {0x0C11, 1}, // SCISSOR_TEST
    {0x0B90, 1}, // STENCIL_TEST
    {0x0BA1, 1}, // NORMALIZE
    {0x0B57, 1}, // COLOR_MATERIAL
    {0x0BD0, 1}, // DITHER
    {0x809D, 1}, // MULTISAMPLE
    {0x8074, 1}, // VERTEX_ARRAY
    {0x8075, 1}, // NORMAL_ARRAY
    {0x8076, 1}, // COLOR_ARRAY
    {0x8077, 1}, // INDEX_ARRAY
    {0x8078, 1}, // TEXTURE_COORD_ARRAY
    // Single values.
    {0x0BA0, 1}, // MATRIX_MODE
    {0x0BA3, 1}, // MODELVIEW_STACK_DEPTH
    {0x0BA4, 1}, // PROJECTION_STACK_DEPTH
    {0x0B74, 1}, // DEPTH_FUNC
    {0x0B72, 1}, // DEPTH_WRITEMASK
    {0x0B73, 1}, // DEPTH_CLEAR_VALUE
    {0x0BE1, 1}, // BLEND_SRC
    {0x0BE0, 1}, // BLEND_DST
    {0x0BC1, 1}, // ALPHA_TEST_FUNC
    {0x0BC2, 1}, // ALPHA_TEST_REF
    {0x0B45, 1}, // CULL_FACE_MODE
    {0x0B46, 1}, // FRONT_FACE
    {0x0B54, 1}, // SHADE_MODEL
    {0x0B21, 1}, // LINE_WIDTH
    {0x0B11, 1}, // POINT_SIZE
    {0x8069, 1}, // TEXTURE_BINDING_2D
    {0x84E0, 1}, // ACTIVE_TEXTURE
    {0x8894, 1}, // ARRAY_BUFFER_BINDING
    {0x8895, 1}, // ELEMENT_ARRAY_BUFFER_BINDING
    {0x88ED, 1}, // PIXEL_PACK_BUFFER_BINDING
    {0x88EF, 1}, // PIXEL_UNPACK_BUFFER_BINDING
    {0x8B8D, 1}, // CURRENT_PROGRAM
    {0x85B5, 1}, // VERTEX_ARRAY_BINDING
    {0x8CA6, 1}, // FRAMEBUFFER_BINDING
    {0x8CA7, 1}, // RENDERBUFFER_BINDING
    {0x0CF5, 1}, // UNPACK_ALIGNMENT
    {0x0CF2, 1}, // UNPACK_ROW_LENGTH
    {0x0CF3, 1}, // UNPACK_SKIP_ROWS
    {0x0CF4, 1}, // UNPACK_SKIP_PIXELS
    {0x0D05, 1}, // PACK_ALIGNMENT
    {0x0D02, 1}, // PACK_ROW_LENGTH
    {0x0D03, 1}, // PACK_SKIP_ROWS
    {0x0D04, 1}, // PACK_SKIP_PIXELS
    {0x0D33, 1}, // MAX_TEXTURE_SIZE
    {0x0D31, 1}, // MAX_LIGHTS
    {0x0D36, 1}, // MAX_MODELVIEW_STACK_DEPTH
    {0x0D38, 1}, // MAX_PROJECTION_STACK_DEPTH
    {0x8869, 1}, // MAX_VERTEX_ATTRIBS
    {0x8872, 1}, // MAX_TEXTURE_IMAGE_UNITS
    {0x8B4D, 1}, // MAX_COMBINED_TEXTURE_IMAGE_UNITS
    {0x84E2, 1}, // MAX_TEXTURE_UNITS
    {0x84E8, 1}, // MAX_RENDERBUFFER_SIZE
    {0x8CDF, 1}, // MAX_COLOR_ATTACHMENTS
    {0x8D57, 1}, // MAX_SAMPLES
    {0x8B4A, 1}, // MAX_VERTEX_UNIFORM_COMPONENTS
    {0x8B49, 1}, // MAX_FRAGMENT_UNIFORM_COMPONENTS
    {0x80E8, 1}, // MAX_ELEMENTS_VERTICES
    {0x80E9, 1}, // MAX_ELEMENTS_INDICES
    {0x821B, 1}, // MAJOR_VERSION
    {0x821C, 1}, // MINOR_VERSION
    {0x821D, 1}, // NUM_EXTENSIONS
    {0x821E, 1}, // CONTEXT_FLAGS
    {0x9126, 1}, // CONTEXT_PROFILE_MASK
    {0x0D52, 1}, // RED_BITS
    {0x0D53, 1}, // GREEN_BITS
    {0x0D54, 1}, // BLUE_BITS
    {0x0D55, 1}, // ALPHA_BITS
    {0x0D56, 1}, // DEPTH_BITS
    {0x0D57, 1}, // STENCIL_BITS
    {0x80A8, 1}, // SAMPLE_BUFFERS
    {0x80A9, 1}, // SAMPLES
    {0x0C32, 1}, // DOUBLEBUFFER
    {0x86A2, 1}, // NUM_COMPRESSED_TEXTURE_FORMATS
    {0x87FE, 1}, // NUM_PROGRAM_BINARY_FORMATS
    {0x8DF9, 1}, // NUM_SHADER_BINARY_FORMATS
    {0x807A, 1}, // VERTEX_ARRAY_SIZE
    {0x807B, 1}, // VERTEX_ARRAY_TYPE
    {0x807C, 1}, // VERTEX_ARRAY_STRIDE
    // Pairs.
    {0x0B70, 2}, // DEPTH_RANGE
    {0x0D3A, 2}, // MAX_VIEWPORT_DIMS
    {0x846E, 2}, // ALIASED_LINE_WIDTH_RANGE
    {0x0B22, 2}, // SMOOTH_LINE_WIDTH_RANGE
    {0x846D, 2}, // ALIASED_POINT_SIZE_RANGE
    {0x0B12, 2}, // POINT_SIZE_RANGE
    {0x0B40, 2}, // POLYGON_MODE
    // Vectors.
    {0x0B02, 3}, // CURRENT_NORMAL
    {0x0BA2, 4}, // VIEWPORT
    {0x0C10, 4}, // SCISSOR_BOX
    {0x0C22, 4}, // COLOR_CLEAR_VALUE
    {0x0C23, 4}, // COLOR_WRITEMASK
    {0x0B00, 4}, // CURRENT_COLOR
    {0x0B03, 4}, // CURRENT_TEXTURE_COORDS
    {0x0B07, 4}, // CURRENT_RASTER_POSITION
    {0x8005, 4}, // BLEND_COLOR
    {0x0B53, 4}, // LIGHT_MODEL_AMBIENT
    {0x0B66, 4}, // FOG_COLOR
    // Matrices.
    {0x0BA6, 16}, // MODELVIEW_MATRIX
    {0x0BA7, 16}, // PROJECTION_MATRIX
    {0x0BA8, 16}, // TEXTURE_MATRIX
};

constexpr ListValue kStateLists[] = {
    {0x86A3, 0x86A2}, // COMPRESSED_TEXTURE_FORMATS, NUM_COMPRESSED_TEXTURE_FORMATS
    {0x87FF, 0x87FE}, // PROGRAM_BINARY_FORMATS, NUM_PROGRAM_BINARY_FORMATS
    {0x8DF8, 0x8DF9}, // SHADER_BINARY_FORMATS, NUM_SHADER_BINARY_FORMATS
};

constexpr ValueCount kShaderValues[] = {
    {0x8B4F, 1}, // SHADER_TYPE
    {0x8B80, 1}, // DELETE_STATUS
    {0x8B81, 1}, // COMPILE_STATUS
    {0x8B84, 1}, // INFO_LOG_LENGTH
    {0x8B88, 1}, // SHADER_SOURCE_LENGTH
};

constexpr ValueCount kProgramValues[] = {
    {0x8B80, 1}, // DELETE_STATUS
    {0x8B82, 1}, // LINK_STATUS
    {0x8B83, 1}, // VALIDATE_STATUS
    {0x8B84, 1}, // INFO_LOG_LENGTH
    {0x8B85, 1}, // ATTACHED_SHADERS
    {0x8B86, 1}, // ACTIVE_UNIFORMS
    {0x8B87, 1}, // ACTIVE_UNIFORM_MAX_LENGTH
    {0x8B89, 1}, // ACTIVE_ATTRIBUTES
    {0x8B8A, 1}, // ACTIVE_ATTRIBUTE_MAX_LENGTH
    {0x8A36, 1}, // ACTIVE_UNIFORM_BLOCKS
    {0x8A35, 1}, // ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH
    {0x8741, 1}, // PROGRAM_BINARY_LENGTH
    {0x8257, 1}, // PROGRAM_BINARY_RETRIEVABLE_HINT
    {0x8258, 1}, // PROGRAM_SEPARABLE
    {0x8C7F, 1}, // TRANSFORM_FEEDBACK_BUFFER_MODE
    {0x8C83, 1}, // TRANSFORM_FEEDBACK_VARYINGS
    {0x8C76, 1}, // TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH
    {0x92D9, 1}, // ACTIVE_ATOMIC_COUNTER_BUFFERS
    {0x8916, 1}, // GEOMETRY_VERTICES_OUT
    {0x8917, 1}, // GEOMETRY_INPUT_TYPE
    {0x8918, 1}, // GEOMETRY_OUTPUT_TYPE
    {0x8E75, 1}, // TESS_CONTROL_OUTPUT_VERTICES
    {0x8E76, 1}, // TESS_GEN_MODE
    {0x8E77, 1}, // TESS_GEN_SPACING
    {0x8E78, 1}, // TESS_GEN_VERTEX_ORDER
    {0x8E79, 1}, // TESS_GEN_POINT_MODE
    {0x8267, 3}, // COMPUTE_WORK_GROUP_SIZE
};

constexpr ValueCount kLightValues[] = {
    {0x1200, 4}, // AMBIENT
    {0x1201, 4}, // DIFFUSE
    {0x1202, 4}, // SPECULAR
    {0x1203, 4}, // POSITION
    {0x1204, 3}, // SPOT_DIRECTION
    {0x1205, 1}, // SPOT_EXPONENT
    {0x1206, 1}, // SPOT_CUTOFF
    {0x1207, 1}, // CONSTANT_ATTENUATION
    {0x1208, 1}, // LINEAR_ATTENUATION
    {0x1209, 1}, // QUADRATIC_ATTENUATION
};
// clang-format on

constexpr std::uint32_t kUnlistedState = 16;
constexpr std::uint32_t kUnlistedLight = 4;

} // namespace

std::span<const ValueCount> StateValueCounts() noexcept {
    return kStateValues;
}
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

void RequireStateValues(const char* operation, std::uint32_t pname, std::size_t given) {
    const auto list = std::find_if(std::begin(kStateLists), std::end(kStateLists),
                                   [&](const ListValue& l) { return l.pname == pname; });
    if (list != std::end(kStateLists)) {
        std::int32_t length = 0;
        gl11::glGetIntegerv(list->length, &length);
        RequireElements(operation, static_cast<std::size_t>(std::max(length, 0)), given);
        return;
    }
    RequireElements(operation, CountOf(kStateValues, pname, kUnlistedState), given);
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
