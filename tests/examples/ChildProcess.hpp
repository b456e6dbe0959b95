// Runs a program of the build as a child process, its output captured in files.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kivo::testing {

struct ChildExit {
    int code = -1; // exit status, or -1 when the child was killed or did not end in time
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // Starts `argv[0]` with `argv` in the folder `scratch`, in the environment of this
    // process less the variables named in `unset`. Output goes to files in `scratch`.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& scratch,
                 const std::vector<std::string>& unset = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // Waits up to `timeout` for the child to end (then kills it) and reads its output.
    ChildExit Wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));

private:
    // Sets outPath_ and errPath_ to new files of `scratch` for the child's output.
    void NameOutputFiles(const std::filesystem::path& scratch);

    pid_t pid_ = -1;
#if defined(_WIN32)
    void* process_ = nullptr; // the process handle
#endif
    std::filesystem::path outPath_, errPath_;
};

// Starts the child and waits for it.
ChildExit RunChild(const std::vector<std::string>& argv, const std::filesystem::path& scratch,
                   const std::vector<std::string>& unset = {});

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace kivo::testing
