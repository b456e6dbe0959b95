// CalcNormal and CreateNormal with arbitrary positions, indices and idx: only
// a result or std::out_of_range, never an access outside the arrays (each
// array is allocated to its exact length so ASan sees any overrun).
//
// Input: bytes 0..3 idx, byte 4 the number of positions (0..255), byte 5 the
// length of nor for CalcNormal (0..255), byte 6 the number of indices
// (0..255); then the indices (two bytes each, reduced modulo a small vertex
// count most of the time so that valid meshes are common), then positions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "kivo/KIVO.hpp"

using kivo::KIVO;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7)
        return 0;
    std::int32_t idx;
    std::memcpy(&idx, data, sizeof idx);
    const std::size_t positions = data[4], norLength = data[5], indices = data[6];
    data += 7;
    size -= 7;
    const std::size_t vertices = positions / 3 + 1;
    std::vector<std::uint16_t> ind(indices);
    for (std::size_t i = 0; i < indices && size >= 2; ++i, data += 2, size -= 2) {
        const std::uint16_t raw = static_cast<std::uint16_t>(data[0] | data[1] << 8);
        ind[i] = (raw & 0x8000) ? raw : static_cast<std::uint16_t>(raw % vertices);
    }
    std::vector<float> pos(positions);
    for (std::size_t i = 0; i < positions && size >= 4; ++i, data += 4, size -= 4)
        std::memcpy(&pos[i], data, sizeof(float));

    try {
        const std::vector<float> nor = KIVO::CreateNormal(pos, ind);
        if (nor.size() != pos.size())
            __builtin_trap();
    } catch (const std::out_of_range&) {
    }
    std::vector<float> nor(norLength);
    try {
        KIVO::CalcNormal(pos, ind, idx, nor);
    } catch (const std::out_of_range&) {
    }
    try {
        KIVO::CalcNormal(pos, ind, static_cast<std::int32_t>(idx % 8), nor);
    } catch (const std::out_of_range&) {
    }
    return 0;
}
