// The threads of a parallel call: every chunk once, phases in order, a job's
// exception on the calling thread after the join.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "resources/ThreadTeam.hpp"
#include "support/ProcessThreads.hpp"

namespace {

using kivo::detail::RunChunks;

TEST(ThreadTeam, EveryChunkOnceAndEachPhaseAfterTheLast) {
    for (const std::size_t threads : {1u, 2u, 3u, 8u, 13u, 40u}) {
        SCOPED_TRACE(threads);
        const std::size_t chunks[] = {5, 1, 64, 0, 7};
        std::vector<std::atomic<int>> runs(5 * 64);
        std::atomic<std::size_t> finished[5] = {};
        std::atomic<bool> early{false};
        std::mutex lock;
        std::set<std::thread::id> ids;
        RunChunks(threads, chunks, [&](std::size_t phase, std::size_t chunk) {
            for (std::size_t p = 0; p < phase; ++p)
                if (finished[p].load() != chunks[p])
                    early.store(true);
            runs[phase * 64 + chunk].fetch_add(1);
            finished[phase].fetch_add(1);
            const std::lock_guard<std::mutex> hold(lock);
            ids.insert(std::this_thread::get_id());
        });
        EXPECT_FALSE(early.load());
        for (std::size_t p = 0; p < 5; ++p)
            for (std::size_t c = 0; c < 64; ++c)
                EXPECT_EQ(runs[p * 64 + c].load(), c < chunks[p] ? 1 : 0) << p << " " << c;
        EXPECT_LE(ids.size(), threads);
    }
}

TEST(ThreadTeam, AJobsExceptionReachesTheCallerAfterTheJoinAndLaterPhasesDoNotRun) {
    // A sanitizer's helper thread starts with the process's first thread.
    std::thread([] {}).join();
    const std::size_t before = kivo::testing::ProcessThreads();
    const std::size_t chunks[] = {16, 16};
    std::atomic<int> secondPhase{0};
    EXPECT_THROW(RunChunks(8, chunks,
                           [&](std::size_t phase, std::size_t chunk) {
                               if (phase == 0 && chunk == 3)
                                   throw std::runtime_error("chunk 3");
                               if (phase == 1)
                                   secondPhase.fetch_add(1);
                           }),
                 std::runtime_error);
    EXPECT_EQ(secondPhase.load(), 0);
    EXPECT_EQ(kivo::testing::ProcessThreads(), before);
}

} // namespace
