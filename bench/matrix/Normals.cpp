// CreateNormal and CreateSmoothNormal on grid meshes of 1k, 64k, 262k, 1M and 16M
// triangles, with the triangles in index order (neighbours close in memory)
// and shuffled, on threads started per call and on a kivo::ThreadTeam, against a plain loop without
// bounds checks and against a memcpy of the bytes they read (a bandwidth floor, not a normal loop).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Inputs.hpp"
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

// One call of a variant on mesh m; `team` is the variant's kivo::ThreadTeam
// where it runs on one, else null.
template <class I>
using Run = void (*)(const Mesh<I>& m, kivo::ThreadTeam* team);

// CreateNormal or CreateSmoothNormal as described (one thread), or their
// forms with Threads{threads}, or on the team.
template <class I, unsigned threads, bool smooth>
void Library(const Mesh<I>& m, kivo::ThreadTeam* team) {
    std::vector<float> nor;
    if (team != nullptr)
        nor = smooth ? KIVO::CreateSmoothNormal(m.pos, m.ind, *team)
                     : KIVO::CreateNormal(m.pos, m.ind, *team);
    else if (threads == 1)
        nor = smooth ? KIVO::CreateSmoothNormal(m.pos, m.ind) : KIVO::CreateNormal(m.pos, m.ind);
    else
        nor = smooth ? KIVO::CreateSmoothNormal(m.pos, m.ind, kivo::Threads{threads})
                     : KIVO::CreateNormal(m.pos, m.ind, kivo::Threads{threads});
    benchmark::DoNotOptimize(nor.data());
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
void PlainLoop(const Mesh<I>& m, kivo::ThreadTeam*) {
    std::vector<float> nor(m.pos.size());
    float* out = nor.data();
    PlainPass(m, &kivo::Vector3::Normalize, [out](std::size_t k, kivo::Vector3 u) {
        out[k] = u.X;
        out[k + 1] = u.Y;
        out[k + 2] = u.Z;
    });
    benchmark::DoNotOptimize(nor.data());
}

// memcpy of the bytes CreateNormal reads (positions and indices) into a new
// array: what moving the data alone costs.
template <class I>
void Memcpy(const Mesh<I>& m, kivo::ThreadTeam*) {
    const std::size_t posBytes = m.pos.size() * sizeof(float), indBytes = m.ind.size() * sizeof(I);
    std::vector<unsigned char> out(posBytes + indBytes);
    std::memcpy(out.data(), m.pos.data(), posBytes);
    std::memcpy(out.data() + posBytes, m.ind.data(), indBytes);
    benchmark::DoNotOptimize(out.data());
}

// The plain smooth loop: area-weighted sums, then a normalisation, unchecked.
template <class I>
void PlainSmooth(const Mesh<I>& m, kivo::ThreadTeam*) {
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

template <class I>
double Seconds(Run<I> run, const Mesh<I>& m, kivo::ThreadTeam* team) {
    const auto start = std::chrono::steady_clock::now();
    run(m, team);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `run` (its time is the benchmark's), each call next to a call of
// `reference` (none: alone), which goes first in every other iteration. The
// counter reference_over_this is the median over the iterations of the
// reference's time over this variant's in the same pair: the processor this
// runs on can change speed by 2x from one tenth of a second to the next (a
// virtual machine sharing cores with other work), and two calls a few
// milliseconds apart see the same speed far more often than two
// repetitions a second apart. A team is made before the timing, as a
// program keeps one.
template <class I>
void Paired(benchmark::State& state, std::size_t side, bool shuffled, Run<I> run, Run<I> reference,
            unsigned team_size) {
    const Mesh<I>& m = TheMesh<I>(side, shuffled);
    std::optional<kivo::ThreadTeam> team;
    if (team_size > 0)
        team.emplace(kivo::Threads{team_size});
    kivo::ThreadTeam* on = team ? &*team : nullptr;
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(state.max_iterations));
    bool reference_first = true;
    for (auto _ : state) {
        double seconds = 0;
        if (reference == nullptr) {
            seconds = Seconds(run, m, on);
        } else {
            double reference_seconds = 0;
            if (reference_first) {
                reference_seconds = Seconds(reference, m, nullptr);
                seconds = Seconds(run, m, on);
            } else {
                seconds = Seconds(run, m, on);
                reference_seconds = Seconds(reference, m, nullptr);
            }
            reference_first = !reference_first;
            ratios.push_back(reference_seconds / seconds);
        }
        state.SetIterationTime(seconds);
    }
    if (!ratios.empty())
        state.counters["reference_over_this"] = bench::Median(std::move(ratios));
    Counters(state, m.Triangles(), team_size > 0 ? team_size : 1);
}

// Every variant on a mesh with indices of type I, with the variant each is
// paired with: CreateNormal's forms and the plain loop with CreateNormal on
// one thread, CreateSmoothNormal's and the plain smooth loop with
// CreateSmoothNormal on one thread.
template <class I>
void RegisterMesh(const std::string& mesh, std::size_t side, bool shuffled, double warmup) {
    const struct {
        const char* name;
        Run<I> run;
        unsigned team; // threads of the ThreadTeam it runs on, 0: none
        bool smooth;   // paired with CreateSmoothNormal rather than CreateNormal
        bool alone;    // timed without a pairing
    } variants[] = {
        {"KIVO", &Library<I, 1, false>, 0, false, true},
        {"KIVO 2 threads", &Library<I, 2, false>, 0, false, false},
        {"KIVO 4 threads", &Library<I, 4, false>, 0, false, false},
        {"KIVO 8 threads", &Library<I, 8, false>, 0, false, false},
        {"KIVO team of 2", &Library<I, 1, false>, 2, false, false},
        {"KIVO team of 4", &Library<I, 1, false>, 4, false, false},
        {"KIVO team of 8", &Library<I, 1, false>, 8, false, false},
        {"plain loop", &PlainLoop<I>, 0, false, false},
        {"memcpy", &Memcpy<I>, 0, false, true},
        {"smooth KIVO", &Library<I, 1, true>, 0, true, true},
        {"smooth KIVO 2 threads", &Library<I, 2, true>, 0, true, false},
        {"smooth KIVO 4 threads", &Library<I, 4, true>, 0, true, false},
        {"smooth KIVO 8 threads", &Library<I, 8, true>, 0, true, false},
        {"smooth KIVO team of 2", &Library<I, 1, true>, 2, true, false},
        {"smooth KIVO team of 4", &Library<I, 1, true>, 4, true, false},
        {"smooth KIVO team of 8", &Library<I, 1, true>, 8, true, false},
        {"smooth plain loop", &PlainSmooth<I>, 0, true, false},
    };
    for (const auto& v : variants) {
        const Run<I> reference = v.alone    ? nullptr
                                 : v.smooth ? &Library<I, 1, true>
                                            : &Library<I, 1, false>;
        benchmark::RegisterBenchmark((mesh + v.name).c_str(), &Paired<I>, side, shuffled, v.run,
                                     reference, v.team)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime()
            ->MinWarmUpTime(warmup);
    }
}

// Registers every variant on every mesh: "Normals/<order>/<size>/<variant>".
const int kRegistered = [] {
    for (const bool shuffled : {false, true})
        for (std::size_t s = 0; s < std::size(kSides); ++s) {
            const std::size_t side = kSides[s];
            const std::string mesh =
                std::string("Normals/") + (shuffled ? "shuffled/" : "grid/") + kSizes[s] + "/";
            // The warm-up takes the first use of the mesh out of the
            // repetitions (and, at 16M triangles, the first use of the
            // memory that the results then reuse).
            const double warmup = s + 1 == std::size(kSides) ? 0.5 : 0.05;
            // 16-bit indices where the grid fits them, 32-bit beyond.
            if (side * side <= 65536)
                RegisterMesh<std::uint16_t>(mesh, side, shuffled, warmup);
            else
                RegisterMesh<std::uint32_t>(mesh, side, shuffled, warmup);
        }
    return 0;
}();

} // namespace
