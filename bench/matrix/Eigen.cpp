// Eigen on the shared inputs: Matrix4f, with the view and projection matrices
// written out where Eigen has none.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <vector>

#include "Inputs.hpp"

namespace {

// Fixed-size Eigen matrices can need stricter alignment than their floats do, hence the allocator.
// M is Matrix4f for whole-matrix operations and Affine3f for the in-place transforms; the latter
// relies on a bottom row of 0, 0, 0, 1, which the shared matrices have once their floats are read
// in column order.
template <class M>
std::vector<M, Eigen::aligned_allocator<M>>
Matrices(const std::vector<bench::Array>& arrays = bench::Matrices()) {
    std::vector<M, Eigen::aligned_allocator<M>> v;
    for (const bench::Array& a : arrays)
        v.push_back(M(Eigen::Map<const Eigen::Matrix4f>(a.data())));
    return v;
}

template <class State>
void Multiply(State& state) {
    const auto m = Matrices<Eigen::Matrix4f>();
    Eigen::Matrix4f r;
    std::size_t i = 0;
    for (auto _ : state) {
        // noalias lets Eigen write the product straight into r without a temporary. That is valid
        // only because r is neither operand.
        r.noalias() = m[bench::At(i)] * m[bench::At(i + 1)];
        benchmark::DoNotOptimize(r);
        ++i;
    }
}

template <class State>
void MultiplyChain(State& state) {
    const auto r = Matrices<Eigen::Matrix4f>(bench::Rotations());
    Eigen::Matrix4f acc = r[0];
    std::size_t i = 0;
    for (auto _ : state) {
        // No noalias here: acc is read and written, so Eigen must finish the product in a
        // temporary before assigning it.
        acc = acc * r[bench::At(i++)];
        benchmark::DoNotOptimize(acc);
    }
}

template <class State>
void Inverse(State& state) {
    const auto m = Matrices<Eigen::Matrix4f>();
    Eigen::Matrix4f r;
    std::size_t i = 0;
    for (auto _ : state) {
        r = m[bench::At(i++)].inverse();
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void LookAt(State& state) {
    const auto& v = bench::Views();
    Eigen::Matrix4f r;
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::View& w = v[bench::At(i++)];
        const Eigen::Vector3f eye(w.eye[0], w.eye[1], w.eye[2]);
        // z points from the centre back to the eye, because a right-handed camera looks along its
        // negative z axis.
        const Eigen::Vector3f z =
            (eye - Eigen::Vector3f(w.center[0], w.center[1], w.center[2])).normalized();
        // up need be neither of unit length nor perpendicular to z, so the cross product is
        // normalised. y needs no such step, being the product of two perpendicular unit vectors.
        const Eigen::Vector3f x = Eigen::Vector3f(w.up[0], w.up[1], w.up[2]).cross(z).normalized();
        const Eigen::Vector3f y = z.cross(x);
        // The last column moves the eye to the origin. With the eye at (0, 0, 5), the centre at
        // the origin and up (0, 1, 0), row 2 is 0, 0, 1, -5: the eye lands at depth 0 and the
        // centre at -5.
        r.row(0) << x.transpose(), -x.dot(eye);
        r.row(1) << y.transpose(), -y.dot(eye);
        r.row(2) << z.transpose(), -z.dot(eye);
        r.row(3) << 0, 0, 0, 1;
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void Perspective(State& state) {
    const auto& f = bench::Frustums();
    Eigen::Matrix4f r;
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::Frustum& c = f[bench::At(i++)];
        // The cotangent of half the field of view, with degrees turned into radians: 90 degrees
        // gives tan 45 = 1, so y is 1.
        const float y = 1.0f / std::tan(0.5f * c.fovy * static_cast<float>(EIGEN_PI) / 180.0f);
        const float depth = c.zNear - c.zFar;
        // The comma initialiser fills row by row, whatever the storage order. With zNear 1 and
        // zFar 3, depth is -2 and row 2 ends in -1.5, -1.5: a point at z = -1 gives 0 / 1 = 0 and
        // one at z = -3 gives 3 / 3 = 1.
        r << y / c.aspect, 0, 0, 0, 0, y, 0, 0, 0, 0, c.zFar / depth, c.zNear * c.zFar / depth, 0,
            0, -1, 0;
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void Ortho(State& state) {
    const auto& b = bench::Boxes();
    Eigen::Matrix4f r;
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::Box& c = b[bench::At(i++)];
        // Each axis is a scale and a shift. For left -1 and right 3 the x row is 0.5 and -0.5,
        // taking -1 to -1 and 3 to 1; for zNear 1 and zFar 3 the z row takes -1 to 0 and -3 to 1.
        r << 2 / (c.right - c.left), 0, 0, (c.left + c.right) / (c.left - c.right), 0,
            2 / (c.top - c.bottom), 0, (c.top + c.bottom) / (c.bottom - c.top), 0, 0,
            1 / (c.zNear - c.zFar), c.zNear / (c.zNear - c.zFar), 0, 0, 0, 1;
        benchmark::DoNotOptimize(r);
    }
}

template <class State>
void RotateX(State& state) {
    auto work = Matrices<Eigen::Affine3f>();
    const auto& angle = bench::Angles();
    std::size_t i = 0;
    for (auto _ : state) {
        Eigen::Affine3f& m = work[bench::At(i)];
        // rotate multiplies on the right, so the turn acts before m and leaves the translation
        // column alone.
        m.rotate(Eigen::AngleAxisf(angle[bench::At(i++)], Eigen::Vector3f::UnitX()));
        benchmark::DoNotOptimize(m);
    }
}

template <class State>
void Scale(State& state) {
    auto work = Matrices<Eigen::Affine3f>();
    const auto& f = bench::Factors();
    std::size_t i = 0;
    for (auto _ : state) {
        Eigen::Affine3f& m = work[bench::At(i)];
        const bench::Offset& s = f[bench::FactorAt(i++)];
        // Also applied on the right: columns 0 to 2 are multiplied by the factors.
        m.scale(Eigen::Vector3f(s.x, s.y, s.z));
        benchmark::DoNotOptimize(m);
    }
}

template <class State>
void Translate(State& state) {
    auto work = Matrices<Eigen::Affine3f>();
    const auto& d = bench::Offsets();
    std::size_t i = 0;
    for (auto _ : state) {
        Eigen::Affine3f& m = work[bench::At(i)];
        const bench::Offset& o = d[bench::At(i++)];
        // pretranslate applies the move after m, so for an affine transform it just adds the
        // offset to the translation column; translate would first pass the offset through m.
        m.pretranslate(Eigen::Vector3f(o.x, o.y, o.z));
        benchmark::DoNotOptimize(m);
    }
}

} // namespace

KIVO_MATRIX_BENCH(Multiply, "Eigen", Multiply);
KIVO_MATRIX_BENCH(MultiplyChain, "Eigen", MultiplyChain);
KIVO_MATRIX_BENCH(Inverse, "Eigen", Inverse);
KIVO_MATRIX_BENCH(LookAt, "Eigen", LookAt);
KIVO_MATRIX_BENCH(Perspective, "Eigen", Perspective);
KIVO_MATRIX_BENCH(Ortho, "Eigen", Ortho);
KIVO_MATRIX_BENCH(RotateX, "Eigen", RotateX);
KIVO_MATRIX_BENCH(Scale, "Eigen", Scale);
KIVO_MATRIX_BENCH(Translate, "Eigen", Translate);
