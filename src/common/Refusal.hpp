// The wording every refusal of the library shares.
#pragma once

#include <string>

namespace kivo::detail {

// "<operation>(): <what>", the message of a refused call.
inline std::string Refusal(const char* operation, const std::string& what) {
    return std::string(operation) + "(): " + what;
}

} // namespace kivo::detail
