#include "resources/NormalArray.hpp"

namespace kivo::detail {

std::vector<float> ReservedNormalArray(std::size_t n) {
    std::vector<float> nor;
    nor.reserve(n);
    if (n * sizeof(float) >= std::size_t{4} << 20) {
        AdviseHugePages(nor.data(), n * sizeof(float));
    }
    return nor;
}

std::vector<float> NewNormalArray(std::size_t n) {
    std::vector<float> nor = ReservedNormalArray(n);
    nor.resize(n);
    return nor;
}

} // namespace kivo::detail
