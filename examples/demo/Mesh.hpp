// The demo's mesh: a torus made of flat quads, each with its own four vertices.
#pragma once

#include <cstdint>
#include <vector>

namespace demo {

struct Mesh {
    std::vector<float> positions;       // x, y, z per vertex
    std::vector<float> texcoords;       // s, t per vertex
    std::vector<std::uint16_t> indices; // triangle list, counter-clockwise seen from outside
};

// A torus around the y axis: `ringRadius` from the axis to the middle of the tube,
// `tubeRadius` across the tube, `rings` quads around the axis and `sides` around the
// tube. Every quad gets its own four vertices, so a face normal stored at them lights
// the face evenly (the quads of a torus are flat). The texture repeats `repeatS`
// times around the axis and `repeatT` times around the tube.
// Throws std::length_error when the vertices do not fit 16-bit indices.
Mesh MakeFlatTorus(float ringRadius, float tubeRadius, int rings, int sides, int repeatS,
                   int repeatT);

} // namespace demo
