// Build-time checks of the hand-written lists against the registry: the 36
// entry-point rows (name, types, version, extensions) and the constants that
// GL.hpp writes by hand (values). A difference fails the build.
#include <string_view>
#include <type_traits>

#include "gl/CommandData.hpp"
#include "gl/CommandIndex.hpp"
#include "gl/RegistryTypes.hpp"
#include "kivo/GL.hpp"

namespace kivo::detail {
namespace {

#define KIVO_DETAIL_CHECK_ROW(name, result, params, version, names)                                \
    static_assert(std::is_same_v<proc::name, registry::name>,                                      \
                  #name ": the parameter or result types differ from the registry");               \
    static_assert(kCommands[command::name].compat == (version),                                    \
                  #name ": the registry has another version for this name");                       \
    static_assert(kCommands[command::name].extensions == std::string_view(names),                  \
                  #name ": the registry has other extensions for this name");
KIVO_GL_ENTRY_POINTS(KIVO_DETAIL_CHECK_ROW)
#undef KIVO_DETAIL_CHECK_ROW

#define KIVO_DETAIL_CHECK_VALUE(name)                                                              \
    static_assert(static_cast<std::uint64_t>(static_cast<std::uint32_t>(GL::name)) ==              \
                      registry::value::name,                                                       \
                  #name ": the registry has another value");
KIVO_HANDWRITTEN_ENUMERANTS(KIVO_DETAIL_CHECK_VALUE)
#undef KIVO_DETAIL_CHECK_VALUE

} // namespace
} // namespace kivo::detail
