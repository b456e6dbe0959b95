// The cold throws of the matrix operations on matrix arrays.
#include "kivo/detail/MatrixArray.hpp"

#include <stdexcept>
#include <string>

namespace kivo::detail {

void ThrowNullArray(const char* operation, const char* name) {
    throw std::invalid_argument(std::string(operation) + ": " + name + " is null");
}

void ThrowShortArray(const char* operation, const char* name, std::size_t size) {
    throw std::out_of_range(std::string(operation) + ": " + name + " has " + std::to_string(size) +
                            " elements, needs 16");
}

void WriteShortArray(const float* m, std::span<float> dst, const char* operation) {
    std::memcpy(dst.data(), m, dst.size() * sizeof(float));
    ThrowShortArray(operation, "dst", dst.size());
}

} // namespace kivo::detail
