/*
 * Builds each set of inputs on its first request and keeps it in a function-local static, so the
 * returned references stay valid while the benchmarks run and can be used during static
 * initialisation. Every set is drawn from a fresh generator with the same starting state, so its
 * values do not depend on which sets were asked for earlier. Within a set the order and number of
 * draws fix the values: one draw more or less in a case changes all the cases after it.
 */
#include "Inputs.hpp"

#include <cmath>

namespace bench {
namespace {

// A linear congruential generator: the same cases on every machine.
class Random {
public:
    float Uniform(float lo, float hi) {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        // The top 24 bits of the state fit a float exactly, so unit runs from 0 to just below 1. A
        // shifted value of 0x800000 gives 0.5, which Uniform(-2, 2) turns into 0.
        const auto unit = static_cast<float>(state_ >> 40) * 0x1p-24f;
        return lo + (hi - lo) * unit;
    }

private:
    std::uint64_t state_ = 12345;
};

// make receives the generator by reference, so each case goes on from where the last one stopped.
template <class T, class Make>
std::vector<T> Make256(Make make) {
    Random r;
    std::vector<T> v;
    for (std::size_t i = 0; i < kCases; ++i)
        v.push_back(make(r));
    return v;
}

} // namespace

const std::vector<Array>& Matrices() {
    static const auto v = Make256<Array>([](Random& r) {
        Array m{};
        // Entries 3, 7 and 11 are drawn too and then set to zero below; skipping them would shift
        // the later draws.
        for (int i = 0; i < 12; ++i)
            m[i] = r.Uniform(-2, 2);
        for (int i = 0; i < 3; ++i)
            m[4 * i + i] += 3; // diagonally dominant: invertible
        // With m[15] = 1 this makes the last entries of the four rows 0, 0, 0, 1, so the matrix is
        // affine with its translation in entries 12 to 14.
        m[3] = m[7] = m[11] = 0;
        m[12] = r.Uniform(-10, 10);
        m[13] = r.Uniform(-10, 10);
        m[14] = r.Uniform(-10, 10);
        m[15] = 1;
        return m;
    });
    return v;
}

const std::vector<Array>& Rotations() {
    static const auto v = Make256<Array>([](Random& r) {
        // Rx(a) Ry(b) Rz(c) in double, rounded once.
        const double a = r.Uniform(-3.14159f, 3.14159f), b = r.Uniform(-3.14159f, 3.14159f),
                     c = r.Uniform(-3.14159f, 3.14159f);
        const double x[3][3] = {
            {1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}};
        const double y[3][3] = {
            {std::cos(b), 0, -std::sin(b)}, {0, 1, 0}, {std::sin(b), 0, std::cos(b)}};
        const double z[3][3] = {
            {std::cos(c), std::sin(c), 0}, {-std::sin(c), std::cos(c), 0}, {0, 0, 1}};
        // Both must start at zero, since the loops below add into them.
        double xy[3][3] = {}, xyz[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    xy[i][j] += x[i][k] * y[k][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    xyz[i][j] += xy[i][k] * z[k][j];
        Array m{};
        // Only the 3 x 3 part is written: i = 1, j = 2 goes to entry 6. Entries 3, 7, 11 and 12 to
        // 14 keep their zeros.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[4 * i + j] = static_cast<float>(xyz[i][j]);
        m[15] = 1;
        return m;
    });
    return v;
}

const std::vector<Offset>& Factors() {
    static const auto v = [] {
        std::vector<Offset> f = Make256<Offset>([](Random& r) {
            return Offset{r.Uniform(0.5f, 2), r.Uniform(0.5f, 2), r.Uniform(0.5f, 2)};
        });
        // The bound is kCases, not the growing size. Entry 256 + i is the reciprocal of entry i:
        // 0.8 at entry 5 gives 1.25 at entry 261.
        for (std::size_t i = 0; i < kCases; ++i)
            f.push_back({1 / f[i].x, 1 / f[i].y, 1 / f[i].z});
        return f;
    }();
    return v;
}

const std::vector<float>& Angles() {
    static const auto v = Make256<float>([](Random& r) { return r.Uniform(-3.14159f, 3.14159f); });
    return v;
}

const std::vector<View>& Views() {
    static const auto v = Make256<View>([](Random& r) {
        View w{};
        for (int i = 0; i < 3; ++i) {
            w.eye[i] = r.Uniform(-20, 20);
            w.center[i] = r.Uniform(-2, 2);
        }
        w.up[0] = r.Uniform(-0.2f, 0.2f);
        w.up[1] = 1;
        w.up[2] = r.Uniform(-0.2f, 0.2f);
        return w;
    });
    return v;
}

const std::vector<Frustum>& Frustums() {
    static const auto v = Make256<Frustum>([](Random& r) {
        // Drawn first because zFar is built on it, at least about 10 further out, which keeps the
        // depth range from being zero. Braced initialisers evaluate left to right, so the draw
        // order is fixed.
        const float zNear = r.Uniform(0.01f, 1);
        return Frustum{r.Uniform(20, 120), r.Uniform(0.5f, 2.5f), zNear,
                       zNear + r.Uniform(10, 1000)};
    });
    return v;
}

const std::vector<Box>& Boxes() {
    static const auto v = Make256<Box>([](Random& r) {
        // Right and top are offsets of at least 1 from these, and zFar starts at 1 while zNear
        // ends at 0, so none of the differences that Ortho divides by is zero.
        const float left = r.Uniform(-100, 0), bottom = r.Uniform(-100, 0);
        return Box{left,
                   left + r.Uniform(1, 1000),
                   bottom,
                   bottom + r.Uniform(1, 1000),
                   r.Uniform(-10, 0),
                   r.Uniform(1, 100)};
    });
    return v;
}

const std::vector<Offset>& Offsets() {
    static const auto v = Make256<Offset>([](Random& r) {
        return Offset{r.Uniform(-1, 1), r.Uniform(-1, 1), r.Uniform(-1, 1)};
    });
    return v;
}

} // namespace bench
