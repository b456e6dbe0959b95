// The parts of ChildProcess and ScratchDir that are the same on every platform
// (PosixChildProcess.cpp and Win32ChildProcess.cpp hold the rest).
#include <atomic>
#include <string>
#include <system_error>

#include "ChildProcess.hpp"

namespace kivo::testing {

void ChildProcess::NameOutputFiles(const std::filesystem::path& scratch) {
    static std::atomic<int> serial{0};
    const std::string stem = "child" + std::to_string(serial++);
    outPath_ = scratch / (stem + ".out");
    errPath_ = scratch / (stem + ".err");
}

ChildExit RunChild(const std::vector<std::string>& argv, const std::filesystem::path& scratch,
                   const std::vector<std::string>& unset) {
    return ChildProcess(argv, scratch, unset).Wait();
}

ScratchDir::~ScratchDir() {
    std::error_code ignored; // a leftover temporary folder is not worth failing a test for
    std::filesystem::remove_all(path_, ignored);
}

} // namespace kivo::testing
