/*
 * Runs a program through fork and execve with its standard output and error sent to files. The
 * constructor starts the child, Wait polls until it ends or time runs out and then reads both
 * files, and the destructor kills and reaps a child that was not waited for. They share pid_,
 * which is positive while there is a child to reap and -1 afterwards.
 */
#include "ChildProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace kivo::testing {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& scratch,
                           const std::vector<std::string>& unset) {
    NameOutputFiles(scratch);

    // Everything the child needs is made before fork, so the child only calls
    // async-signal-safe functions.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // The "=" makes the whole name match: unsetting "HOME" drops "HOME=/root" but keeps
        // "HOMEPAGE=x".
        const bool dropped = std::any_of(unset.begin(), unset.end(), [&](const std::string& name) {
            return entry.starts_with(name + "=");
        });
        if (!dropped) {
            env.push_back(*e);
        }
    }
    env.push_back(nullptr);
    // O_CLOEXEC closes these descriptors at execve; the copies dup2 makes do not carry the flag,
    // so the program keeps only its standard ones.
    const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        throw std::system_error(errno, std::generic_category(), "ChildProcess(): open");
    }

    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // The folder changes before execve, so a relative argv[0] is looked up from scratch. _exit
        // skips the parent's inherited exit handlers and stdio buffers.
        if (::chdir(scratch.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    if (pid_ < 0) {
        throw std::system_error(errno, std::generic_category(), "ChildProcess(): fork");
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

ChildExit ChildProcess::Wait(std::chrono::milliseconds timeout) {
    ChildExit result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == pid_) {
        // The child is reaped and its pid may be reused, so the destructor must not signal it.
        pid_ = -1;
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    result.out = ReadAll(outPath_);
    result.err = ReadAll(errPath_);
    return result;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivo-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "ScratchDir(): mkdtemp");
    }
    path_ = pattern;
}

} // namespace kivo::testing
