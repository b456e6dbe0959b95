// CreateNormal and CreateSmoothNormal on grid meshes of 1k, 64k, 262k, 1M and 16M
// triangles, with the triangles in index order (neighbours close in memory)
// and shuffled, on threads started per call and on a kivo::ThreadTeam, against a plain loop without
// bounds checks and against a memcpy of the bytes they read (a bandwidth floor, not a normal loop).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "kivo/KIVO.hpp"
#include "resources/Normals.hpp"

using kivo::KIVO;

namespace {

// Every variant allocates its result in each call, as a program that computes
// normals again and again does; such a program gets its memory back from
// malloc, but glibc hands blocks above 32 MB (the 16M results, 100 MB) to the
// system and maps them afresh, so that each call would first fault in every
// page of its result. On this virtual machine freed pages go back to the host
// and that took a quarter of the process's time at 16M triangles (895,000 page
// faults in ten seconds) and made its repetitions scatter. The benchmark keeps
// what it frees: no block is mapped on its own and the heap is never trimmed.
const int kKeepFreedMemory = [] {
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
#endif
    return 0;
}();

template <class I>
struct Mesh {
    std::vector<float> pos;
    std::vector<I> ind;
    std::size_t Triangles() const { return ind.size() / 3; }
};

// A w x w vertex grid on a wavy surface, two triangles per cell.
template <class I>
Mesh<I> Grid(std::size_t w, bool shuffled) {
    Mesh<I> m;
    m.pos.reserve(3 * w * w);
    for (std::size_t j = 0; j < w; ++j)
        for (std::size_t i = 0; i < w; ++i) {
            const float x = static_cast<float>(i), z = static_cast<float>(j);
            m.pos.insert(m.pos.end(),
                         {x / 16, __builtin_sinf(0.1f * x) * __builtin_cosf(0.07f * z), z / 16});
        }
    std::vector<std::array<I, 3>> triangles;
    triangles.reserve(2 * (w - 1) * (w - 1));
    for (std::size_t j = 0; j + 1 < w; ++j)
        for (std::size_t i = 0; i + 1 < w; ++i) {
            const auto k = static_cast<I>(j * w + i), right = static_cast<I>(k + 1),
                       below = static_cast<I>(k + w), diagonal = static_cast<I>(k + w + 1);
            triangles.push_back({k, below, right});
            triangles.push_back({right, below, diagonal});
        }
    if (shuffled)
        std::shuffle(triangles.begin(), triangles.end(), std::mt19937(1));
    m.ind.reserve(3 * triangles.size());
    for (const auto& t : triangles)
        m.ind.insert(m.ind.end(), t.begin(), t.end());
    return m;
}

// Grid sides for about 1k, 64k, 262k, 1M and 16M triangles.
constexpr std::size_t kSides[] = {24, 182, 363, 725, 2897};
constexpr const char* kSizes[] = {"1k", "64k", "262k", "1M", "16M"};

template <class I>
const Mesh<I>& TheMesh(std::size_t side, bool shuffled) {
    static std::map<std::pair<std::size_t, bool>, Mesh<I>> meshes;
    auto it = meshes.find({side, shuffled});
    if (it == meshes.end())
        it = meshes.emplace(std::pair{side, shuffled}, Grid<I>(side, shuffled)).first;
    return it->second;
}

void Counters(benchmark::State& state, std::size_t triangles, std::size_t threads) {
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["threads"] = static_cast<double>(threads);
    state.counters["ns_per_triangle"] = benchmark::Counter(
        static_cast<double>(triangles),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// CreateNormal as described (one thread), or its form with Threads{threads}.
template <class I, unsigned threads>
void Library(benchmark::State& state, std::size_t side, bool shuffled) {
    const Mesh<I>& m = TheMesh<I>(side, shuffled);
    for (auto _ : state) {
        std::vector<float> nor = threads == 1
                                     ? KIVO::CreateNormal(m.pos, m.ind)
                                     : KIVO::CreateNormal(m.pos, m.ind, kivo::Threads{threads});
        benchmark::DoNotOptimize(nor.data());
    }
    Counters(state, m.Triangles(), threads);
}

// One unchecked pass over the triangles of m, in index order: for each, the
// cross product of CalcNormal made into `face(n)` and handed to `at(k, v)` for
// the element offset k of each of its vertices.
template <class I, class Face, class At>
void PlainPass(const Mesh<I>& m, Face face, At at) {
    const float* p = m.pos.data();
    for (std::size_t i = 0; i < m.ind.size(); i += 3) {
        const std::size_t a = 3u * m.ind[i], b = 3u * m.ind[i + 1], c = 3u * m.ind[i + 2];
        const kivo::Vector3 p0{p[a], p[a + 1], p[a + 2]}, p1{p[b], p[b + 1], p[b + 2]},
            p2{p[c], p[c + 1], p[c + 2]};
        const kivo::Vector3 v = face(kivo::Vector3::Cross(p2 - p1, p0 - p1));
        at(a, v);
        at(b, v);
        at(c, v);
    }
}

// The plain loop: the same arithmetic, no bounds checks, one triangle at a time.
template <class I>
void PlainLoop(benchmark::State& state, std::size_t side, bool shuffled) {
    const Mesh<I>& m = TheMesh<I>(side, shuffled);
    for (auto _ : state) {
        std::vector<float> nor(m.pos.size());
        float* out = nor.data();
        PlainPass(m, &kivo::Vector3::Normalize, [out](std::size_t k, kivo::Vector3 u) {
            out[k] = u.X;
            out[k + 1] = u.Y;
            out[k + 2] = u.Z;
        });
        benchmark::DoNotOptimize(nor.data());
    }
    Counters(state, m.Triangles(), 1);
}

// memcpy of the bytes CreateNormal reads (positions and indices) into a new
// array: what moving the data alone costs.
template <class I>
void Memcpy(benchmark::State& state, std::size_t side, bool shuffled) {
    const Mesh<I>& m = TheMesh<I>(side, shuffled);
    const std::size_t posBytes = m.pos.size() * sizeof(float), indBytes = m.ind.size() * sizeof(I);
    for (auto _ : state) {
        std::vector<unsigned char> out(posBytes + indBytes);
        std::memcpy(out.data(), m.pos.data(), posBytes);
        std::memcpy(out.data() + posBytes, m.ind.data(), indBytes);
        benchmark::DoNotOptimize(out.data());
    }
    Counters(state, m.Triangles(), 1);
}

// The forms over a kivo::ThreadTeam of `threads`, made before the timing
// (its threads started once, as a program keeps one).
template <class I, unsigned threads, bool smooth>
void OnTeam(benchmark::State& state, std::size_t side, bool shuffled) {
    const Mesh<I>& m = TheMesh<I>(side, shuffled);
    kivo::ThreadTeam team(kivo::Threads{threads});
    for (auto _ : state) {
        std::vector<float> nor = smooth ? KIVO::CreateSmoothNormal(m.pos, m.ind, team)
                                        : KIVO::CreateNormal(m.pos, m.ind, team);
        benchmark::DoNotOptimize(nor.data());
    }
    Counters(state, m.Triangles(), threads);
}

template <class I, unsigned threads>
void Smooth(benchmark::State& state, std::size_t side, bool shuffled) {
    const Mesh<I>& m = TheMesh<I>(side, shuffled);
    for (auto _ : state) {
        std::vector<float> nor =
            threads == 1 ? KIVO::CreateSmoothNormal(m.pos, m.ind)
                         : KIVO::CreateSmoothNormal(m.pos, m.ind, kivo::Threads{threads});
        benchmark::DoNotOptimize(nor.data());
    }
    Counters(state, m.Triangles(), threads);
}

// The plain smooth loop: area-weighted sums, then a normalisation, unchecked.
template <class I>
void PlainSmooth(benchmark::State& state, std::size_t side, bool shuffled) {
    const Mesh<I>& m = TheMesh<I>(side, shuffled);
    for (auto _ : state) {
        std::vector<float> nor(m.pos.size());
        float* out = nor.data();
        PlainPass(
            m, [](kivo::Vector3 n) { return n; },
            [out](std::size_t k, kivo::Vector3 n) {
                out[k] += n.X;
                out[k + 1] += n.Y;
                out[k + 2] += n.Z;
            });
        for (std::size_t k = 0; k + 2 < nor.size(); k += 3) {
            const kivo::Vector3 v{out[k], out[k + 1], out[k + 2]};
            const float length = v.Length();
            if (length > 0) {
                out[k] /= length;
                out[k + 1] /= length;
                out[k + 2] /= length;
            }
        }
        benchmark::DoNotOptimize(nor.data());
    }
    Counters(state, m.Triangles(), 1);
}

// Registers every variant on every mesh: "Normals/<order>/<size>/<variant>".
const int kRegistered = [] {
    for (const bool shuffled : {false, true})
        for (std::size_t s = 0; s < std::size(kSides); ++s) {
            const std::size_t side = kSides[s];
            const std::string mesh =
                std::string("Normals/") + (shuffled ? "shuffled/" : "grid/") + kSizes[s] + "/";
            const auto add = [&](const char* variant, auto run) {
                auto* b =
                    benchmark::RegisterBenchmark((mesh + variant).c_str(), run, side, shuffled);
                // The warm-up takes the first use of fresh memory (and of the
                // mesh) out of the repetitions: at 16M triangles a result is
                // 100 MB that the system backs afresh for each call, and its
                // first few calls cost up to twice the later ones.
                b->Unit(benchmark::kMicrosecond)
                    ->UseRealTime()
                    ->MinWarmUpTime(s + 1 == std::size(kSides) ? 0.5 : 0.05);
            };
            // 16-bit indices where the grid fits them, 32-bit beyond.
            if (side * side <= 65536) {
                add("KIVO", &Library<std::uint16_t, 1>);
                add("KIVO 2 threads", &Library<std::uint16_t, 2>);
                add("KIVO 4 threads", &Library<std::uint16_t, 4>);
                add("KIVO 8 threads", &Library<std::uint16_t, 8>);
                add("KIVO team of 2", &OnTeam<std::uint16_t, 2, false>);
                add("KIVO team of 4", &OnTeam<std::uint16_t, 4, false>);
                add("KIVO team of 8", &OnTeam<std::uint16_t, 8, false>);
                add("plain loop", &PlainLoop<std::uint16_t>);
                add("memcpy", &Memcpy<std::uint16_t>);
                add("smooth KIVO", &Smooth<std::uint16_t, 1>);
                add("smooth KIVO 2 threads", &Smooth<std::uint16_t, 2>);
                add("smooth KIVO 4 threads", &Smooth<std::uint16_t, 4>);
                add("smooth KIVO 8 threads", &Smooth<std::uint16_t, 8>);
                add("smooth KIVO team of 2", &OnTeam<std::uint16_t, 2, true>);
                add("smooth KIVO team of 4", &OnTeam<std::uint16_t, 4, true>);
                add("smooth KIVO team of 8", &OnTeam<std::uint16_t, 8, true>);
                add("smooth plain loop", &PlainSmooth<std::uint16_t>);
            } else {
                add("KIVO", &Library<std::uint32_t, 1>);
                add("KIVO 2 threads", &Library<std::uint32_t, 2>);
                add("KIVO 4 threads", &Library<std::uint32_t, 4>);
                add("KIVO 8 threads", &Library<std::uint32_t, 8>);
                add("KIVO team of 2", &OnTeam<std::uint32_t, 2, false>);
                add("KIVO team of 4", &OnTeam<std::uint32_t, 4, false>);
                add("KIVO team of 8", &OnTeam<std::uint32_t, 8, false>);
                add("plain loop", &PlainLoop<std::uint32_t>);
                add("memcpy", &Memcpy<std::uint32_t>);
                add("smooth KIVO", &Smooth<std::uint32_t, 1>);
                add("smooth KIVO 2 threads", &Smooth<std::uint32_t, 2>);
                add("smooth KIVO 4 threads", &Smooth<std::uint32_t, 4>);
                add("smooth KIVO 8 threads", &Smooth<std::uint32_t, 8>);
                add("smooth KIVO team of 2", &OnTeam<std::uint32_t, 2, true>);
                add("smooth KIVO team of 4", &OnTeam<std::uint32_t, 4, true>);
                add("smooth KIVO team of 8", &OnTeam<std::uint32_t, 8, true>);
                add("smooth plain loop", &PlainSmooth<std::uint32_t>);
            }
        }
    return 0;
}();

} // namespace
