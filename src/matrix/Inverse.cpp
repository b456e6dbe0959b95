// CreateMatrix4x4, the form of Inverse of KIVO that returns a new array (the
// span form is inline in kivo/detail/MatrixOperations.inl), and the cold
// double-precision inversion.
#include "kivo/KIVO.hpp"

namespace kivo {

bool detail::InvertInDouble(const float* m, float* result) {
    double wide[16];
    for (int i = 0; i < 16; ++i) {
        wide[i] = m[i];
    }
    Lanes<double> adj[4];
    const double det = Adjugate(wide, adj);
    float out[16];
    if (det == 0) {
        for (float& e : out) {
            e = __builtin_nanf("");
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 4; ++k) {
                out[4 * i + k] = static_cast<float>(adj[i].v[k] / det);
            }
        }
    }
    std::memcpy(result, out, sizeof out);
    return det != 0;
}

Matrix4x4 KIVO::CreateMatrix4x4(std::span<const float> src) {
    detail::RequireMatrix(src, "KIVO::CreateMatrix4x4", "src");
    Matrix4x4 m;
    std::memcpy(static_cast<void*>(&m), src.data(), sizeof m);
    return m;
}

KIVO::Matrix KIVO::Inverse(std::span<const float> src) {
    Matrix m{};
    Inverse(src, m);
    return m;
}

} // namespace kivo
