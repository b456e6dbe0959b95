// Matrix operations and CreateNormal of KIVO against GLM and Eigen, in one run.
//
// Each matrix operation runs on the same values in all three libraries (GLM:
// the right-handed, zero-to-one depth functions on glm::mat4; Eigen: Matrix4f,
// with the view and projection matrices written out where Eigen has none).
// CreateNormal runs on a 256 x 256 vertex grid against a plain per-triangle
// loop without bounds checks, and against memcpy of the bytes it reads.
// The table at the end gives medians over the repetitions and the ratio
// KIVO / fastest peer (below 1 means KIVO is faster).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kivo/KIVO.hpp"

using kivo::KIVO;

namespace {

using Array = std::array<float, 16>;

// A well-conditioned matrix with no zero entry.
const Array kM1{0.9f,  0.1f,  -0.2f, 0.05f, -0.1f, 1.1f,  0.3f, -0.02f,
                0.25f, -0.3f, 0.8f,  0.01f, 1.5f,  -2.0f, 3.0f, 1.0f};
// Stored column by column, so elements 3, 7, 11 and 15 form the last row, here 0 0 0 1: an affine
// matrix, which kM1 is not.
const Array kM2{1.2f,  -0.1f, 0.3f, 0.0f, 0.2f,  0.7f, -0.4f, 0.0f,
                -0.3f, 0.5f,  1.0f, 0.0f, -1.0f, 0.5f, 2.0f,  1.0f};

// Both sides hold 16 floats in column-major order, so a plain copy keeps the matrix and needs no
// transpose.
glm::mat4 ToGlm(const Array& a) {
    glm::mat4 m;
    std::memcpy(static_cast<void*>(&m), a.data(), sizeof m);
    return m;
}

// Map only views the array; the conversion to the return type makes the copy. Matrix4f is
// column-major by default, so this is the same matrix as ToGlm gives.
Eigen::Matrix4f ToEigen(const Array& a) {
    return Eigen::Map<const Eigen::Matrix4f>(a.data());
}

// ---- Multiply: KIVO::Multiply(v1, v2) is v1 * v2 for column vectors ----

void Multiply_KIVO(benchmark::State& state) {
    Array a = kM1, b = kM2, dst{};
    for (auto _ : state) {
        // Makes the compiler treat the input as possibly changed, so it can't compute the product
        // once and reuse it. The same call on the result keeps the work from being dropped. The
        // other benchmarks use this pattern too.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        KIVO::Multiply(a, b, dst);
        benchmark::DoNotOptimize(dst);
    }
}
void Multiply_GLM(benchmark::State& state) {
    glm::mat4 a = ToGlm(kM1), b = ToGlm(kM2), r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        r = a * b;
        benchmark::DoNotOptimize(r);
    }
}
void Multiply_Eigen(benchmark::State& state) {
    Eigen::Matrix4f a = ToEigen(kM1), b = ToEigen(kM2), r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        // noalias writes straight into r and skips the temporary Eigen otherwise makes for a
        // matrix product. That is valid only because r is neither a nor b.
        r.noalias() = a * b;
        benchmark::DoNotOptimize(r);
    }
}

// ---- Inverse ----

void Inverse_KIVO(benchmark::State& state) {
    Array a = kM1, dst{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        KIVO::Inverse(a, dst);
        benchmark::DoNotOptimize(dst);
    }
}
void Inverse_GLM(benchmark::State& state) {
    glm::mat4 a = ToGlm(kM1), r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        r = glm::inverse(a);
        benchmark::DoNotOptimize(r);
    }
}
void Inverse_Eigen(benchmark::State& state) {
    Eigen::Matrix4f a = ToEigen(kM1), r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        r = a.inverse();
        benchmark::DoNotOptimize(r);
    }
}

// ---- LookAt(3, 4, 5, 1, 1, 1, 0, 1, 0) ----

struct View {
    // Kept in one struct so that a single DoNotOptimize hides all nine inputs from the compiler.
    float eye[3] = {3, 4, 5}, center[3] = {1, 1, 1}, up[3] = {0, 1, 0};
};

void LookAt_KIVO(benchmark::State& state) {
    View v;
    Array dst{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        KIVO::LookAt(v.eye[0], v.eye[1], v.eye[2], v.center[0], v.center[1], v.center[2], v.up[0],
                     v.up[1], v.up[2], dst);
        benchmark::DoNotOptimize(dst);
    }
}
void LookAt_GLM(benchmark::State& state) {
    View v;
    glm::mat4 r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        r = glm::lookAtRH(glm::vec3(v.eye[0], v.eye[1], v.eye[2]),
                          glm::vec3(v.center[0], v.center[1], v.center[2]),
                          glm::vec3(v.up[0], v.up[1], v.up[2]));
        benchmark::DoNotOptimize(r);
    }
}
void LookAt_Eigen(benchmark::State& state) {
    View v;
    Eigen::Matrix4f r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        const Eigen::Vector3f eye(v.eye[0], v.eye[1], v.eye[2]);
        // Points from the centre back to the eye, as a right-handed camera looks along -z. Here
        // (2, 3, 4) divided by its length 5.385 gives (0.371, 0.557, 0.743).
        const Eigen::Vector3f z =
            (eye - Eigen::Vector3f(v.center[0], v.center[1], v.center[2])).normalized();
        // The up vector must not be parallel to z, or the cross product is zero and there is no x
        // axis. Here it is (4, 0, -2), normalized to (0.894, 0, -0.447).
        const Eigen::Vector3f x = Eigen::Vector3f(v.up[0], v.up[1], v.up[2]).cross(z).normalized();
        // Needs no normalizing, because z and x are perpendicular unit vectors.
        const Eigen::Vector3f y = z.cross(x);
        // The last column holds minus the dot product of axis and eye, so that the eye lands on
        // the origin. For x that is -(0.894 * 3 - 0.447 * 5) = -0.447.
        r.row(0) << x.transpose(), -x.dot(eye);
        r.row(1) << y.transpose(), -y.dot(eye);
        r.row(2) << z.transpose(), -z.dot(eye);
        r.row(3) << 0, 0, 0, 1;
        benchmark::DoNotOptimize(r);
    }
}

// ---- Perspective(45 degrees, 4/3, 0.1, 100) ----

struct Frustum {
    // fovy is in degrees. KIVO gets it as it is, while the GLM and Eigen variants convert to
    // radians inside the timed loop.
    float fovy = 45, aspect = 4.0f / 3, zNear = 0.1f, zFar = 100;
};

void Perspective_KIVO(benchmark::State& state) {
    Frustum f;
    Array dst{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(f);
        KIVO::Perspective(f.fovy, f.aspect, f.zNear, f.zFar, dst);
        benchmark::DoNotOptimize(dst);
    }
}
void Perspective_GLM(benchmark::State& state) {
    Frustum f;
    glm::mat4 r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f);
        r = glm::perspectiveRH_ZO(glm::radians(f.fovy), f.aspect, f.zNear, f.zFar);
        benchmark::DoNotOptimize(r);
    }
}
void Perspective_Eigen(benchmark::State& state) {
    Frustum f;
    Eigen::Matrix4f r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f);
        // The cotangent of half the angle: 1 / tan(22.5 degrees) = 2.414, and divided by the
        // aspect 1.811 for x.
        const float y = 1.0f / std::tan(0.5f * f.fovy * static_cast<float>(EIGEN_PI) / 180.0f);
        const float depth = f.zNear - f.zFar;
        // The comma initializer fills row by row, whatever the storage order. The -1 in the last
        // row puts -z into w. With depth = -99.9 the third row holds -1.001 and -0.1001, so z =
        // -0.1 maps to depth 0 and z = -100 to 1 after the division by w.
        r << y / f.aspect, 0, 0, 0, 0, y, 0, 0, 0, 0, f.zFar / depth, f.zNear * f.zFar / depth, 0,
            0, -1, 0;
        benchmark::DoNotOptimize(r);
    }
}

// ---- Ortho(0, 640, 480, 0, -1, 1) ----

struct Box {
    // bottom is larger than top, so y runs downwards as in window pixels: y = 0 maps to 1 and y =
    // 480 to -1.
    float left = 0, right = 640, bottom = 480, top = 0, zNear = -1, zFar = 1;
};

void Ortho_KIVO(benchmark::State& state) {
    Box b;
    Array dst{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        KIVO::Ortho(b.left, b.right, b.bottom, b.top, b.zNear, b.zFar, dst);
        benchmark::DoNotOptimize(dst);
    }
}
void Ortho_GLM(benchmark::State& state) {
    Box b;
    glm::mat4 r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        r = glm::orthoRH_ZO(b.left, b.right, b.bottom, b.top, b.zNear, b.zFar);
        benchmark::DoNotOptimize(r);
    }
}
void Ortho_Eigen(benchmark::State& state) {
    Box b;
    Eigen::Matrix4f r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        // Depth goes to 0..1 and not -1..1, to match orthoRH_ZO: the z row is -0.5 and 0.5, so z =
        // 1 gives 0 and z = -1 gives 1.
        r << 2 / (b.right - b.left), 0, 0, (b.left + b.right) / (b.left - b.right), 0,
            2 / (b.top - b.bottom), 0, (b.top + b.bottom) / (b.bottom - b.top), 0, 0,
            1 / (b.zNear - b.zFar), b.zNear / (b.zNear - b.zFar), 0, 0, 0, 1;
        benchmark::DoNotOptimize(r);
    }
}

// ---- RotateX on an existing matrix (alternating +/- angle keeps it bounded) ----

void RotateX_KIVO(benchmark::State& state) {
    // m is carried from one pass to the next, so each call waits for the result of the one before,
    // unlike in the benchmarks above that write to a separate result.
    Array m = kM1;
    float angle = 0.3f;
    for (auto _ : state) {
        // Flipping first gives -0.3, 0.3, -0.3 and so on, so two passes cancel out except for
        // rounding.
        angle = -angle;
        benchmark::DoNotOptimize(angle);
        KIVO::RotateX(angle, m);
        benchmark::DoNotOptimize(m);
    }
}
void RotateX_GLM(benchmark::State& state) {
    glm::mat4 m = ToGlm(kM1);
    float angle = 0.3f;
    for (auto _ : state) {
        angle = -angle;
        benchmark::DoNotOptimize(angle);
        // glm::rotate returns the product m * rotation, so the result has to be assigned back to
        // m.
        m = glm::rotate(m, angle, glm::vec3(1, 0, 0));
        benchmark::DoNotOptimize(m);
    }
}
void RotateX_Eigen(benchmark::State& state) {
    Eigen::Affine3f m(ToEigen(kM1));
    float angle = 0.3f;
    for (auto _ : state) {
        angle = -angle;
        benchmark::DoNotOptimize(angle);
        // Changes m in place and applies the rotation from the right, as glm::rotate does.
        m.rotate(Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitX()));
        benchmark::DoNotOptimize(m);
    }
}

// ---- Translate an existing matrix ----

void Translate_KIVO(benchmark::State& state) {
    Array m = kM1;
    float d[3] = {0.5f, -0.25f, 0.125f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(d);
        KIVO::Translate(d[0], d[1], d[2], m);
        benchmark::DoNotOptimize(m);
    }
}
void Translate_GLM(benchmark::State& state) {
    glm::mat4 m = ToGlm(kM1);
    float d[3] = {0.5f, -0.25f, 0.125f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(d);
        // The translation builds up over the passes. It can't run to infinity: once it is large
        // enough, the small step is lost in float rounding.
        m = glm::translate(m, glm::vec3(d[0], d[1], d[2]));
        benchmark::DoNotOptimize(m);
    }
}
void Translate_Eigen(benchmark::State& state) {
    Eigen::Affine3f m(ToEigen(kM1));
    float d[3] = {0.5f, -0.25f, 0.125f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(d);
        m.pretranslate(Eigen::Vector3f(d[0], d[1], d[2]));
        benchmark::DoNotOptimize(m);
    }
}

// ---- CreateNormal on a 256 x 256 vertex grid ----

struct Grid {
    // Three floats per vertex, x, y, z; ind holds three vertex numbers per triangle, which the
    // loops multiply by 3 to find a position.
    std::vector<float> pos;
    std::vector<std::uint16_t> ind;
    std::size_t triangles() const { return ind.size() / 3; }
};

// The grid is built on the first call and then shared, so the CreateNormal variants read the same
// data. They fetch it before their timed loop, which keeps the building out of the measurement.
const Grid& TheGrid() {
    static const Grid grid = [] {
        // 256 * 256 = 65536 vertices, so the highest number, 65535, just fits std::uint16_t. A
        // larger n would wrap the indices.
        constexpr int n = 256;
        Grid g;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                g.pos.push_back(static_cast<float>(i) / 16);
                g.pos.push_back(std::sin(0.1f * static_cast<float>(i)) *
                                std::cos(0.07f * static_cast<float>(j)));
                g.pos.push_back(static_cast<float>(j) / 16);
            }
        // Both loops stop one short of the edge, so that a right and a lower neighbour exist. That
        // gives 255 * 255 * 2 = 130050 triangles.
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                // For j = 1, i = 2 this is 258, with 259 to the right, 514 below and 515 on the
                // diagonal.
                const auto k = static_cast<std::uint16_t>(j * n + i);
                const auto right = static_cast<std::uint16_t>(k + 1);
                const auto below = static_cast<std::uint16_t>(k + n);
                const auto diagonal = static_cast<std::uint16_t>(k + n + 1);
                // Both triangles turn the same way round, so on flat ground their normals would
                // both point to +y.
                g.ind.insert(g.ind.end(), {k, below, right, right, below, diagonal});
            }
        return g;
    }();
    return grid;
}

// Call after the timed loop, when state.iterations() holds the full count. The triangle counter
// takes the value of one pass, as the flag multiplies by the iterations itself. Bytes are those
// read, 786432 for positions and 780300 for indices per pass; the normals written are not counted.
void SetTriangleCounters(benchmark::State& state, const Grid& g) {
    state.counters["triangles/s"] = benchmark::Counter(
        static_cast<double>(g.triangles()), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(g.pos.size() * sizeof(float) +
                                                      g.ind.size() * sizeof(std::uint16_t)));
}

void CreateNormal_KIVO(benchmark::State& state) {
    const Grid& g = TheGrid();
    for (auto _ : state) {
        // The result vector is created and freed in each pass, so its allocation is part of the
        // time, as it is in the plain loop.
        std::vector<float> nor = KIVO::CreateNormal(g.pos, g.ind);
        benchmark::DoNotOptimize(nor.data());
        // Together with DoNotOptimize on the pointer, this makes the compiler assume the normals
        // are read, so the stores can't be removed.
        benchmark::ClobberMemory();
    }
    SetTriangleCounters(state, g);
}

// The plain loop: the same arithmetic, no bounds checks, one triangle at a time.
void CreateNormal_PlainLoop(benchmark::State& state) {
    const Grid& g = TheGrid();
    for (auto _ : state) {
        std::vector<float> nor(g.pos.size());
        const float* p = g.pos.data();
        float* out = nor.data();
        for (std::size_t i = 0; i < g.ind.size(); i += 3) {
            // Turns vertex numbers into float offsets: vertex 258 starts at 774. The highest,
            // 65535, gives 196605, whose z at 196607 is the last element.
            const std::size_t a = 3u * g.ind[i], b = 3u * g.ind[i + 1], c = 3u * g.ind[i + 2];
            const kivo::Vector3 p0{p[a], p[a + 1], p[a + 2]}, p1{p[b], p[b + 1], p[b + 2]},
                p2{p[c], p[c + 1], p[c + 2]};
            const kivo::Vector3 u =
                kivo::Vector3::Normalize(kivo::Vector3::Cross(p2 - p1, p0 - p1));
            // Neighbouring triangles share vertices and nothing is averaged: the last triangle
            // that uses a vertex sets its normal.
            for (const std::size_t k : {a, b, c}) {
                out[k] = u.X;
                out[k + 1] = u.Y;
                out[k + 2] = u.Z;
            }
        }
        benchmark::DoNotOptimize(nor.data());
        benchmark::ClobberMemory();
    }
    SetTriangleCounters(state, g);
}

// memcpy of the bytes CreateNormal reads (positions and indices).
void CreateNormal_Memcpy(benchmark::State& state) {
    const Grid& g = TheGrid();
    const std::size_t posBytes = g.pos.size() * sizeof(float);
    const std::size_t indBytes = g.ind.size() * sizeof(std::uint16_t);
    // Allocated once outside the loop, so only the two copies are timed.
    std::vector<unsigned char> out(posBytes + indBytes);
    for (auto _ : state) {
        std::memcpy(out.data(), g.pos.data(), posBytes);
        std::memcpy(out.data() + posBytes, g.ind.data(), indBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetTriangleCounters(state, g);
}

// ---- The table ----

// Collects the median of every benchmark while the console reporter prints.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    // Keyed by the registered name, such as "Inverse/GLM", and in nanoseconds whatever unit the
    // benchmark reports in. PrintTable depends on both.
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class does the console printing; without this call the run would show no
        // results until the table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips mean, deviation and other aggregates. Plain runs pass, so a command line that
            // asks for one repetition still fills the table.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            // The adjusted time is per iteration in the run's own unit: 850 from a microsecond
            // benchmark becomes 850000 ns.
            const double scale = run.time_unit == benchmark::kMillisecond   ? 1e6
                                 : run.time_unit == benchmark::kMicrosecond ? 1e3
                                 : run.time_unit == benchmark::kSecond      ? 1e9
                                                                            : 1.0;
            nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime() * scale;
        }
    }
};

// These must equal the names given to KIVO_BENCH, or the row shows nan. CreateNormal is left out
// because it has other peers and its own table.
const char* const kOperations[] = {"Multiply", "Inverse", "LookAt",   "Perspective",
                                   "Ortho",    "RotateX", "Translate"};

void PrintTable(const std::map<std::string, double>& ns) {
    // A benchmark that didn't run, for example because of a filter flag, yields NAN, which prints
    // as nan and carries through the ratios.
    const auto time = [&](const std::string& name) {
        const auto it = ns.find(name);
        return it == ns.end() ? NAN : it->second;
    };
    std::printf(
        "\nKIVO against GLM and Eigen (median ns per call; ratio = KIVO / fastest peer)\n\n");
    std::printf("| operation   | KIVO ns | GLM ns | Eigen ns | KIVO / best peer |\n");
    std::printf("|-------------|--------:|-------:|---------:|-----------------:|\n");
    for (const char* op : kOperations) {
        const std::string base(op);
        // With 5 ns for KIVO, 8 for GLM and 10 for Eigen, the last column is 5 / 8 = 0.63.
        const double k = time(base + "/KIVO"), g = time(base + "/GLM"), e = time(base + "/Eigen");
        std::printf("| %-11s | %7.2f | %6.2f | %8.2f | %16.2f |\n", op, k, g, e,
                    k / std::min(g, e));
    }
    // The other way round from the table: the peer's time is on top, so here above 1 means KIVO is
    // faster.
    const double inverseGlm = time("Inverse/GLM") / time("Inverse/KIVO");
    std::printf("\nInverse: KIVO is %.2fx as fast as glm::inverse\n", inverseGlm);

    const double triangles = static_cast<double>(TheGrid().triangles());
    const double kivo = time("CreateNormal/KIVO"), plain = time("CreateNormal/PlainLoop"),
                 copy = time("CreateNormal/Memcpy");
    std::printf("\nCreateNormal, 256 x 256 vertex grid (%.0f triangles)\n\n", triangles);
    std::printf("| variant                  | us per mesh | ns per triangle | speed-up | share "
                "of memcpy |\n");
    std::printf("|--------------------------|------------:|----------------:|---------:|--------"
                "---------:|\n");
    // For example, 400000 ns with a memcpy of 40000 ns prints 400.0 us, 3.08 ns per triangle and a
    // share of 10.0%. A share of 100% would mean as fast as the copy.
    std::printf("| KIVO::CreateNormal       | %11.1f | %15.2f | %7.2fx | %14.1f%% |\n", kivo / 1e3,
                kivo / triangles, plain / kivo, 100 * copy / kivo);
    // The speed-up is a fixed 1.0, since this loop is the reference for that column.
    std::printf("| plain unchecked loop     | %11.1f | %15.2f | %7.2fx | %14.1f%% |\n", plain / 1e3,
                plain / triangles, 1.0, 100 * copy / plain);
    std::printf("| memcpy of pos + ind      | %11.1f | %15.2f |          |                 |\n",
                copy / 1e3, copy / triangles);
}

} // namespace

// Joins op to the function names and turns it into the text before the slash: KIVO_BENCH(Ortho)
// registers Ortho_GLM as "Ortho/GLM". A new operation therefore needs three functions with these
// suffixes. The last line leaves out the semicolon, which the use supplies.
#define KIVO_BENCH(op)                                                                             \
    BENCHMARK(op##_KIVO)->Name(#op "/KIVO");                                                       \
    BENCHMARK(op##_GLM)->Name(#op "/GLM");                                                         \
    BENCHMARK(op##_Eigen)->Name(#op "/Eigen")

KIVO_BENCH(Multiply);
KIVO_BENCH(Inverse);
KIVO_BENCH(LookAt);
KIVO_BENCH(Perspective);
KIVO_BENCH(Ortho);
KIVO_BENCH(RotateX);
KIVO_BENCH(Translate);
// The unit affects what the console shows; MedianCollector converts back to nanoseconds.
BENCHMARK(CreateNormal_KIVO)->Name("CreateNormal/KIVO")->Unit(benchmark::kMicrosecond);
BENCHMARK(CreateNormal_PlainLoop)->Name("CreateNormal/PlainLoop")->Unit(benchmark::kMicrosecond);
BENCHMARK(CreateNormal_Memcpy)->Name("CreateNormal/Memcpy")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Defaults: 9 repetitions run in random interleaved order (so that a change
    // of machine load hits KIVO and its peers alike), aggregates only; flags on
    // the command line win.
    std::vector<char*> args(argv, argv + argc);
    // Named variables, because args stores pointers into these strings and they must outlive the
    // call to Initialize.
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string minTime = "--benchmark_min_time=0.1";
    // Placed right after the program name and before the user's flags, as the later of two equal
    // flags takes effect.
    args.insert(args.begin() + 1,
                {repetitions.data(), interleave.data(), aggregates.data(), minTime.data()});
    int count = static_cast<int>(args.size());
    // Removes the flags it recognizes and lowers count, so whatever is left for the next check is
    // unknown and ends the program with 1.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Must follow the run, since the reporter's map is filled only while the benchmarks report.
    PrintTable(reporter.nanoseconds);
    return 0;
}
