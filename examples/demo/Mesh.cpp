/*
 * Builds the torus in one pass over its quads: each step appends four corner vertices and then the
 * six indices that refer to them, so positions, texcoords and indices grow in step.
 */
#include "Mesh.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace demo {

Mesh MakeFlatTorus(float ringRadius, float tubeRadius, int rings, int sides, int repeatS,
                   int repeatT) {
    const std::size_t quads = static_cast<std::size_t>(rings) * static_cast<std::size_t>(sides);
    // 16384 quads make 65536 vertices, and the last index, 65535, is the largest a uint16_t holds.
    // Negative counts turn huge in the product above but are caught by the tests on rings and
    // sides.
    if (rings < 3 || sides < 3 || quads * 4 > 65536) {
        throw std::length_error("MakeFlatTorus(): needs 3 to 16384 quads for 16-bit indices");
    }
    Mesh mesh;
    mesh.positions.reserve(quads * 4 * 3);
    mesh.texcoords.reserve(quads * 4 * 2);
    mesh.indices.reserve(quads * 6);

    constexpr double kTau = 2 * std::numbers::pi;
    auto addVertex = [&](int ring, int side) {
        // Angles computed from the integer step, so the seams close exactly.
        const double u = kTau * ring / rings;
        const double v = kTau * side / sides;
        const double fromAxis = ringRadius + tubeRadius * std::cos(v);
        mesh.positions.push_back(static_cast<float>(fromAxis * std::cos(u)));
        mesh.positions.push_back(static_cast<float>(tubeRadius * std::sin(v)));
        mesh.positions.push_back(static_cast<float>(fromAxis * std::sin(u)));
        mesh.texcoords.push_back(static_cast<float>(repeatS) * ring / rings);
        mesh.texcoords.push_back(static_cast<float>(repeatT) * side / sides);
    };

    for (int ring = 0; ring < rings; ++ring) {
        for (int side = 0; side < sides; ++side) {
            // Must be read before the corners are added. The second quad finds 12 floats, so its
            // base is 4 and its indices are 4, 5, 6, 4, 6, 7.
            const auto base = static_cast<std::uint16_t>(mesh.positions.size() / 3);
            // Going round the tube, then round the axis, turns counter-clockwise when
            // seen from outside the torus.
            addVertex(ring, side);
            // On the last side this passes `sides` itself, not 0: the texture coordinate has to
            // reach repeatT there, or the last quad would run the texture backwards to 0. The same
            // holds for ring + 1.
            addVertex(ring, side + 1);
            addVertex(ring + 1, side + 1);
            addVertex(ring + 1, side);
            for (int corner : {0, 1, 2, 0, 2, 3}) {
                mesh.indices.push_back(static_cast<std::uint16_t>(base + corner));
            }
        }
    }
    return mesh;
}

} // namespace demo
