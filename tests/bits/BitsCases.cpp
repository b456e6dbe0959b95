#include "BitsCases.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>

#include "common/CpuDispatch.hpp"
#include "kivo/KIVO.hpp"
#include "resources/Normals.hpp"

namespace kivo::bits {
namespace {

using Matrix = std::array<float, 16>;
using Operation = std::function<Floats(const Floats&)>;

Floats Of(std::span<const float> m) {
    return {m.begin(), m.end()};
}

Floats Of(const Matrix4x4& m) {
    Floats out(16);
    std::memcpy(out.data(), static_cast<const void*>(&m), sizeof m);
    return out;
}

Floats Of(Vector3 v) {
    return {v.X, v.Y, v.Z};
}

Matrix4x4 ValueAt(const Floats& in, std::size_t at) {
    return KIVO::CreateMatrix4x4(std::span(in).subspan(at, 16));
}

Vector3 VectorAt(const Floats& in, std::size_t at) {
    return {in[at], in[at + 1], in[at + 2]};
}

// A mesh in a case: vertex count, 3 floats per vertex, then the indices
// (whole numbers below 2^24, exact as floats), kept in both widths.
struct Mesh {
    Floats pos;
    std::vector<std::uint16_t> ind;
    std::vector<std::uint32_t> ind32;
};

Mesh MeshOf(const Floats& in) {
    const auto vertices = static_cast<std::size_t>(in[0]);
    Mesh m;
    m.pos.assign(in.begin() + 1, in.begin() + 1 + static_cast<std::ptrdiff_t>(3 * vertices));
    for (auto it = in.begin() + 1 + static_cast<std::ptrdiff_t>(3 * vertices); it != in.end();
         ++it) {
        m.ind.push_back(static_cast<std::uint16_t>(*it));
        m.ind32.push_back(static_cast<std::uint32_t>(*it));
    }
    return m;
}

template <class I>
using Loop = void (*)(std::span<const float>, std::span<const I>, std::span<float>);

// The loop on the mesh with 16-bit indices, and its 32-bit twin on the same
// mesh, one after the other in the output.
Operation NormalLoop(Loop<std::uint16_t> loop16, Loop<std::uint32_t> loop32) {
    return [loop16, loop32](const Floats& in) {
        const Mesh m = MeshOf(in);
        Floats nor(m.pos.size()), nor32(m.pos.size());
        loop16(m.pos, m.ind, nor);
        loop32(m.pos, m.ind32, nor32);
        nor.insert(nor.end(), nor32.begin(), nor32.end());
        return nor;
    };
}

// The public operations in the shape of a loop.
template <class I>
void CreateNormalInto(std::span<const float> pos, std::span<const I> ind, std::span<float> nor) {
    std::ranges::copy(KIVO::CreateNormal(pos, ind), nor.begin());
}

template <class I>
void CreateSmoothNormalInto(std::span<const float> pos, std::span<const I> ind,
                            std::span<float> nor) {
    std::ranges::copy(KIVO::CreateSmoothNormal(pos, ind), nor.begin());
}

// FNV-1a over the bits of v (every NaN counted as one), as four 16-bit
// halves, each exact as a float.
Floats Digest(const Floats& v) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const float f : v) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        if (std::isnan(f))
            u = 0x7fc00000u;
        for (int byte = 0; byte < 4; ++byte)
            h = (h ^ ((u >> (8 * byte)) & 0xFFu)) * 0x100000001b3u;
    }
    return {static_cast<float>(h & 0xFFFF), static_cast<float>(h >> 16 & 0xFFFF),
            static_cast<float>(h >> 32 & 0xFFFF), static_cast<float>(h >> 48)};
}

Mesh LargeMesh(const Floats& in);

Floats Join(Floats a, const Floats& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::map<std::string, Operation>& Table() {
    static const std::map<std::string, Operation> table = {
        {"Identity", [](const Floats&) { return Of(KIVO::Identity()); }},
        {"Multiply",
         [](const Floats& in) {
             return Of(KIVO::Multiply(std::span(in).first(16), std::span(in).subspan(16, 16)));
         }},
        {"Translate",
         [](const Floats& in) {
             Floats m(in.begin() + 3, in.end());
             return Of(KIVO::Translate(in[0], in[1], in[2], m));
         }},
        {"Scale",
         [](const Floats& in) {
             Floats m(in.begin() + 3, in.end());
             return Of(KIVO::Scale(in[0], in[1], in[2], m));
         }},
        {"RotateX",
         [](const Floats& in) {
             Floats m(in.begin() + 1, in.end());
             return Of(KIVO::RotateX(in[0], m));
         }},
        {"RotateY",
         [](const Floats& in) {
             Floats m(in.begin() + 1, in.end());
             return Of(KIVO::RotateY(in[0], m));
         }},
        {"RotateZ",
         [](const Floats& in) {
             Floats m(in.begin() + 1, in.end());
             return Of(KIVO::RotateZ(in[0], m));
         }},
        {"LookAt",
         [](const Floats& in) {
             return Of(KIVO::LookAt(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8]));
         }},
        {"Ortho",
         [](const Floats& in) {
             return Of(KIVO::Ortho(in[0], in[1], in[2], in[3], in[4], in[5]));
         }},
        {"Perspective",
         [](const Floats& in) { return Of(KIVO::Perspective(in[0], in[1], in[2], in[3])); }},
        {"Inverse", [](const Floats& in) { return Of(KIVO::Inverse(in)); }},
        {"Matrix4x4::Multiply",
         [](const Floats& in) { return Of(Matrix4x4::Multiply(ValueAt(in, 0), ValueAt(in, 16))); }},
        {"Matrix4x4::Invert",
         [](const Floats& in) {
             Matrix4x4 r;
             const bool ok = Matrix4x4::Invert(ValueAt(in, 0), r);
             Floats out = Of(r);
             out.push_back(ok ? 1.0f : 0.0f);
             return out;
         }},
        {"Matrix4x4::CreateRotation",
         [](const Floats& in) {
             Floats out = Of(Matrix4x4::CreateRotationX(in[0]));
             for (const Matrix4x4& m :
                  {Matrix4x4::CreateRotationY(in[0]), Matrix4x4::CreateRotationZ(in[0])}) {
                 const Floats f = Of(m);
                 out.insert(out.end(), f.begin(), f.end());
             }
             return out;
         }},
        {"Matrix4x4::CreateLookAt",
         [](const Floats& in) {
             return Of(Matrix4x4::CreateLookAt(VectorAt(in, 0), VectorAt(in, 3), VectorAt(in, 6)));
         }},
        {"Matrix4x4::CreateOrthographicOffCenter",
         [](const Floats& in) {
             return Of(
                 Matrix4x4::CreateOrthographicOffCenter(in[0], in[1], in[2], in[3], in[4], in[5]));
         }},
        {"Matrix4x4::CreatePerspectiveFieldOfView",
         [](const Floats& in) {
             return Of(Matrix4x4::CreatePerspectiveFieldOfView(in[0], in[1], in[2], in[3]));
         }},
        {"Vector3",
         [](const Floats& in) {
             const Vector3 a = VectorAt(in, 0), b = VectorAt(in, 3);
             Floats out = Of(Vector3::Cross(a, b));
             for (const Vector3 v : {Vector3::Normalize(a), a + b, a - b})
                 out.insert(out.end(), {v.X, v.Y, v.Z});
             out.push_back(Vector3::Dot(a, b));
             out.push_back(a.Length());
             return out;
         }},
        {"CalcNormal",
         [](const Floats& in) {
             const Mesh m = MeshOf(in);
             Floats nor(m.pos.size());
             KIVO::CalcNormal(m.pos, m.ind, 0, nor);
             return nor;
         }},
        {"CalcNormal32",
         [](const Floats& in) {
             const Mesh m = MeshOf(in);
             Floats nor(m.pos.size());
             KIVO::CalcNormal(m.pos, m.ind32, 0, nor);
             return nor;
         }},
        {"CreateNormal", NormalLoop(&CreateNormalInto, &CreateNormalInto)},
        {"CreateSmoothNormal", NormalLoop(&CreateSmoothNormalInto, &CreateSmoothNormalInto)},
        {"CreateNormal/portable",
         NormalLoop(&detail::CreateNormalPortable, &detail::CreateNormalPortable)},
#if defined(__SSE2__)
        {"CreateNormal/sse", NormalLoop(&detail::CreateNormalSse, &detail::CreateNormalSse)},
        // Where the processor has no AVX2 the portable loop stands in (same bits).
        {"CreateNormal/avx2",
         detail::CpuHas(detail::CpuFeature::Avx2)
             ? NormalLoop(&detail::CreateNormalAvx2, &detail::CreateNormalAvx2)
             : NormalLoop(&detail::CreateNormalPortable, &detail::CreateNormalPortable)},
#endif
        // Meshes above the threshold of the worker threads, made from their
        // inputs (LargeMesh); the output is a digest of the normals.
        {"CreateNormal/large",
         [](const Floats& in) {
             const Mesh m = LargeMesh(in);
             return in[0] == 16 ? Digest(KIVO::CreateNormal(m.pos, m.ind))
                                : Digest(KIVO::CreateNormal(m.pos, m.ind32));
         }},
        {"CreateNormal/large-threads",
         [](const Floats& in) {
             const Mesh m = LargeMesh(in);
             return in[0] == 16 ? Digest(KIVO::CreateNormal(m.pos, m.ind, Threads{4}))
                                : Digest(KIVO::CreateNormal(m.pos, m.ind32, Threads{3}));
         }},
        {"CreateSmoothNormal/large",
         [](const Floats& in) {
             const Mesh m = LargeMesh(in);
             return Join(Digest(KIVO::CreateSmoothNormal(m.pos, m.ind32)),
                         Digest(KIVO::CreateSmoothNormal(m.pos, m.ind32, Threads{5})));
         }},
        // The caller's own products fed straight into each inline operation
        // (arguments, and the elements of a local array): at -march=native the
        // compiler would fuse them with an addition inside the operation, were
        // the arguments not held apart. Input k pairs with k + 1: P(k) is their
        // product, computed here, in the caller's code.
        {"Fed:Translate",
         [](const Floats& in) {
             std::array<float, 16> m;
             for (std::size_t k = 0; k < 16; ++k)
                 m[k] = in[2 * k + 6] * in[2 * k + 7];
             return Of(KIVO::Translate(in[0] * in[1], in[2] * in[3], in[4] * in[5], m));
         }},
        {"Fed:Scale",
         [](const Floats& in) {
             std::array<float, 16> m;
             for (std::size_t k = 0; k < 16; ++k)
                 m[k] = in[2 * k + 6] * in[2 * k + 7];
             return Of(KIVO::Scale(in[0] * in[1], in[2] * in[3], in[4] * in[5], m));
         }},
        {"Fed:Rotate",
         [](const Floats& in) {
             std::array<float, 16> m;
             for (std::size_t k = 0; k < 16; ++k)
                 m[k] = in[2 * k + 2] * in[2 * k + 3];
             KIVO::RotateX(in[0] * in[1], m);
             KIVO::RotateY(in[0] * in[1], m);
             return Of(KIVO::RotateZ(in[0] * in[1], m));
         }},
        {"Fed:Multiply",
         [](const Floats& in) {
             std::array<float, 16> a, b;
             for (std::size_t k = 0; k < 16; ++k) {
                 a[k] = in[2 * k] * in[2 * k + 1];
                 b[k] = in[2 * k + 32] * in[2 * k + 33];
             }
             Floats out = Of(KIVO::Multiply(a, b));
             const Floats value =
                 Of(Matrix4x4::Multiply(KIVO::CreateMatrix4x4(a), KIVO::CreateMatrix4x4(b)));
             return Join(out, value);
         }},
        {"Fed:Inverse",
         [](const Floats& in) {
             std::array<float, 16> a;
             for (std::size_t k = 0; k < 16; ++k)
                 a[k] = in[2 * k] * in[2 * k + 1];
             return Of(KIVO::Inverse(a));
         }},
        {"Fed:LookAt",
         [](const Floats& in) {
             const auto p = [&](std::size_t k) { return in[2 * k] * in[2 * k + 1]; };
             return Join(Of(KIVO::LookAt(p(0), p(1), p(2), p(3), p(4), p(5), p(6), p(7), p(8))),
                         Of(Matrix4x4::CreateLookAt({p(0), p(1), p(2)}, {p(3), p(4), p(5)},
                                                    {p(6), p(7), p(8)})));
         }},
        {"Fed:Ortho",
         [](const Floats& in) {
             const auto p = [&](std::size_t k) { return in[2 * k] * in[2 * k + 1]; };
             return Join(
                 Of(KIVO::Ortho(p(0), p(1), p(2), p(3), p(4), p(5))),
                 Of(Matrix4x4::CreateOrthographicOffCenter(p(0), p(1), p(2), p(3), p(4), p(5))));
         }},
        {"Fed:Perspective",
         [](const Floats& in) {
             const auto p = [&](std::size_t k) { return in[2 * k] * in[2 * k + 1]; };
             return Of(KIVO::Perspective(p(0), p(1), p(2), p(3)));
         }},
        {"Fed:Vector3",
         [](const Floats& in) {
             const auto p = [&](std::size_t k) { return in[2 * k] * in[2 * k + 1]; };
             const Vector3 a{p(0), p(1), p(2)}, b{p(3), p(4), p(5)};
             Floats out = Of(Vector3::Cross(a, b));
             for (const Vector3 v : {Vector3::Normalize(a), a + b, a - b})
                 out.insert(out.end(), {v.X, v.Y, v.Z});
             out.push_back(Vector3::Dot(a, b));
             out.push_back(a.Length());
             return out;
         }},
    };
    return table;
}

// SplitMix64: the same numbers on every machine and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // A float in [lo, hi) from 24 random bits, formed exactly in double.
    float Uniform(float lo, float hi) {
        const double unit = static_cast<double>(Next() >> 40) * 0x1p-24;
        return static_cast<float>(lo + (static_cast<double>(hi) - lo) * unit);
    }
    // Mostly ordinary values, sometimes 0, -0, a huge, a tiny, infinity or NaN.
    float Entry(bool specials) {
        const std::uint64_t pick = Next() % 24;
        if (specials) {
            constexpr float kSpecial[] = {0.0f,     -0.0f, 1e13f,  1e-13f,
                                          INFINITY, NAN,   -1e30f, 3e-39f};
            if (pick < 8)
                return kSpecial[pick];
        }
        return Uniform(-4, 4);
    }

private:
    std::uint64_t state_;
};

Floats RandomFloats(Random& r, std::size_t n, bool specials) {
    Floats v(n);
    for (float& x : v)
        x = r.Entry(specials);
    return v;
}

// A grid of w x h vertices on a wavy surface, two triangles per cell; with
// `shuffled`, the triangles in a random order. Some cells are degenerate.
Floats GridMesh(Random& r, int w, int h, bool shuffled) {
    Floats in{static_cast<float>(w * h)};
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            in.insert(in.end(), {static_cast<float>(i), r.Uniform(-1, 1), static_cast<float>(j)});
    std::vector<std::array<int, 3>> triangles;
    for (int j = 0; j + 1 < h; ++j)
        for (int i = 0; i + 1 < w; ++i) {
            const int k = j * w + i;
            triangles.push_back({k, k + w, k + 1});
            triangles.push_back({k + 1, k + w, (i + j) % 7 == 0 ? k + 1 : k + w + 1});
        }
    if (shuffled)
        for (std::size_t t = triangles.size(); t > 1; --t)
            std::swap(triangles[t - 1], triangles[r.Next() % t]);
    for (const auto& t : triangles)
        in.insert(in.end(),
                  {static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2])});
    return in;
}

// A w x h grid (in[1], in[2]) with 16-bit (in[0] = 16) or 32-bit indices,
// its index list repeated in[3] times, shuffled by triangles from seed in[4]
// unless that is 0.
Mesh LargeMesh(const Floats& in) {
    const auto w = static_cast<std::uint32_t>(in[1]), h = static_cast<std::uint32_t>(in[2]);
    Random r(static_cast<std::uint64_t>(in[4]) + 1);
    Mesh m;
    for (std::uint32_t j = 0; j < h; ++j)
        for (std::uint32_t i = 0; i < w; ++i)
            m.pos.insert(m.pos.end(),
                         {static_cast<float>(i), r.Uniform(-1, 1), static_cast<float>(j)});
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (int copy = 0; copy < static_cast<int>(in[3]); ++copy)
        for (std::uint32_t j = 0; j + 1 < h; ++j)
            for (std::uint32_t i = 0; i + 1 < w; ++i) {
                const std::uint32_t k = j * w + i;
                triangles.push_back({k, k + w, k + 1});
                triangles.push_back({k + 1, k + w, k + w + 1});
            }
    if (in[4] != 0)
        for (std::size_t t = triangles.size(); t > 1; --t)
            std::swap(triangles[t - 1], triangles[r.Next() % t]);
    for (const auto& t : triangles)
        for (const std::uint32_t k : t) {
            m.ind32.push_back(k);
            m.ind.push_back(static_cast<std::uint16_t>(k));
        }
    return m;
}

} // namespace

std::vector<std::string> Operations() {
    std::vector<std::string> names;
    for (const auto& [name, run] : Table())
        names.push_back(name);
    return names;
}

Floats Run(const std::string& operation, const Floats& in) {
    const auto it = Table().find(operation);
    if (it == Table().end())
        throw std::invalid_argument("no operation " + operation);
    return it->second(in);
}

std::vector<Case> Generate() {
    Random r(20261224);
    std::vector<std::pair<std::string, Floats>> inputs{{"Identity", {}}};
    const auto add = [&](const std::string& op, const Floats& in) { inputs.push_back({op, in}); };
    constexpr int kCases = 40;
    for (int n = 0; n < kCases; ++n) {
        const bool specials = n % 4 == 3;
        add("Multiply", RandomFloats(r, 32, specials));
        add("Matrix4x4::Multiply", RandomFloats(r, 32, specials));
        for (const char* op : {"Translate", "Scale"})
            add(op, RandomFloats(r, 19, specials));
        for (const char* op : {"RotateX", "RotateY", "RotateZ"})
            add(op, Join({r.Uniform(-7, 7)}, RandomFloats(r, 16, specials)));
        add("Matrix4x4::CreateRotation", {r.Uniform(-100, 100)});
        add("LookAt", RandomFloats(r, 9, specials));
        add("Matrix4x4::CreateLookAt", RandomFloats(r, 9, specials));
        add("Ortho", RandomFloats(r, 6, specials));
        add("Matrix4x4::CreateOrthographicOffCenter", RandomFloats(r, 6, specials));
        const float zNear = r.Uniform(0.001f, 10);
        add("Perspective", {r.Uniform(0.01f, 179.99f), r.Uniform(0.1f, 4), zNear,
                            zNear + r.Uniform(0.001f, 1000)});
        add("Matrix4x4::CreatePerspectiveFieldOfView",
            {r.Uniform(0.001f, 3.14f), r.Uniform(0.1f, 4), zNear, zNear + r.Uniform(0.001f, 1000)});
        add("Inverse", RandomFloats(r, 16, specials));
        add("Matrix4x4::Invert", RandomFloats(r, 16, specials));
        add("Vector3", RandomFloats(r, 6, specials));
        add("CalcNormal", Join({3}, Join(RandomFloats(r, 9, specials), {0, 1, 2})));
        add("CalcNormal32", Join({3}, Join(RandomFloats(r, 9, specials), {2, 0, 1})));
    }
    // Inverses whose determinant leaves the float range, and singular ones.
    for (const float s : {1e13f, 1e-13f, 3e12f, 1e-20f, 1e19f, 0.0f}) {
        add("Inverse", Of(KIVO::Scale(s, s, s)));
        add("Matrix4x4::Invert", Of(KIVO::Scale(s, 2 * s, 0.5f * s)));
    }
    add("Inverse", {1, 2, 3, 4, 2, 4, 6, 8, 1, 0, 1, 0, 0, 0, 0, 1});
    for (const bool shuffled : {false, true})
        for (const auto& [w, h] : {std::pair{9, 7}, std::pair{16, 16}, std::pair{3, 40}}) {
            const Floats mesh = GridMesh(r, w, h, shuffled);
            for (const char* op : {"CreateNormal", "CreateNormal/portable", "CreateNormal/sse",
                                   "CreateNormal/avx2", "CreateSmoothNormal"})
                add(op, mesh);
        }
    // 16-bit: the 256 x 256 grid three times over (390,150 triangles); 32-bit:
    // 400 x 400 (318,402); each in order and shuffled.
    for (const float seed : {0.0f, 7.0f}) {
        add("CreateNormal/large", {16, 256, 256, 3, seed});
        add("CreateNormal/large", {32, 400, 400, 1, seed});
    }
    // The caller's products fed into each inline operation: pairs of factors.
    for (int n = 0; n < kCases; ++n) {
        for (const char* op : {"Fed:Translate", "Fed:Scale"})
            add(op, RandomFloats(r, 38, false));
        add("Fed:Rotate", RandomFloats(r, 34, false));
        add("Fed:Multiply", RandomFloats(r, 64, false));
        add("Fed:Inverse", RandomFloats(r, 32, false));
        add("Fed:LookAt", RandomFloats(r, 18, false));
        add("Fed:Ortho", RandomFloats(r, 12, false));
        // fovy up to 150 degrees, near up to 1, far from 4.
        add("Fed:Perspective",
            {r.Uniform(1, 10), r.Uniform(1, 15), r.Uniform(0.1f, 4), 1, r.Uniform(0.1f, 1),
             r.Uniform(0.1f, 1), r.Uniform(2, 10), r.Uniform(2, 10)});
        add("Fed:Vector3", RandomFloats(r, 12, false));
    }
    // The threaded forms on the large meshes, and smooth normals there.
    for (const float seed : {0.0f, 7.0f}) {
        add("CreateNormal/large-threads", {16, 256, 256, 3, seed});
        add("CreateNormal/large-threads", {32, 400, 400, 1, seed});
        add("CreateSmoothNormal/large", {32, 400, 400, 1, seed});
    }
    std::vector<Case> cases;
    for (auto& [op, in] : inputs)
        if (Table().count(op) != 0)
            cases.push_back({op, in, Run(op, in)});
    return cases;
}

} // namespace kivo::bits
