#include "context/ContextDescriptions.hpp"

namespace kivo::detail {

std::string VersionName(int version) {
    return "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

std::string DescribeContext(const ContextOptions& options) {
    std::string text = options.major == 0 ? std::string("OpenGL")
                                          : VersionName(options.major * 10 + options.minor);
    text += options.profile == Profile::Core ? " core context" : " compatibility context";
    if (options.debug) {
        text += " with debug output";
    }
    return text;
}

} // namespace kivo::detail
