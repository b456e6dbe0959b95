// The out-of-line throws of the checks in kivo/detail/Checks.hpp on counts,
// sizes, names and array indices, for the whole library.
#include <stdexcept>
#include <string>

#include "common/Refusal.hpp"
#include "kivo/detail/Checks.hpp"

namespace kivo::detail {

void ThrowPointerTooShort(const char* operation, std::size_t needed) {
    throw std::length_error(std::string(operation) + "(): a pointer is the address of one value, " +
                            std::to_string(needed) +
                            " written: pass an array or a std::span of them");
}

void ThrowTooShort(const char* operation, std::size_t needed, std::size_t given) {
    throw std::length_error(std::string(operation) + "(): the array holds " +
                            std::to_string(given) + " elements, " + std::to_string(needed) +
                            " needed");
}

void ThrowTooLarge(const char* operation) {
    throw std::length_error(std::string(operation) +
                            "(): the data needed does not fit in an address-sized count");
}

void ThrowNotAddressSized(const char* operation, const char* what, std::int64_t value, int bits) {
    throw std::length_error(std::string(operation) + "(): " + what + " " + std::to_string(value) +
                            " does not fit in " + std::to_string(bits) +
                            " bits, the width of addresses on this target");
}

void ThrowNegative(const char* operation, const char* what, std::int64_t value) {
    throw std::invalid_argument(std::string(operation) + "(): " + what + " is negative (" +
                                std::to_string(value) + ")");
}

void ThrowUnterminatedName(const char* operation) {
    throw std::invalid_argument(Refusal(operation, "the name holds no zero byte to end it"));
}

void ThrowOutside(const char* operation, const char* array, std::int64_t index, std::size_t size) {
    throw std::out_of_range(Refusal(operation, std::string(array) + "[" + std::to_string(index) +
                                                   "] is outside an array of " +
                                                   std::to_string(size) + " elements"));
}

} // namespace kivo::detail
