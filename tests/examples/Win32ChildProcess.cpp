// ChildProcess and ScratchDir on Windows: CreateProcess with the output handles
// redirected to files, in the folder and environment asked for.
#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "ChildProcess.hpp"

namespace kivo::testing {
namespace {

// The child's output as the tests compare it: its text-mode "\r\n" line ends as "\n".
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    // Erasing the "\r" leaves "\n" at the same index, so the search goes on from there: "a\r\nb"
    // becomes "a\nb". A lone "\r" stays.
    for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at)) {
        out.erase(at, 1);
    }
    return out;
}

[[noreturn]] void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// One argument quoted for the command line the C runtime splits again.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    // Backslashes are held back until the next character shows whether they are literal, because
    // the C runtime treats them as escapes only in front of a quote.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled and one more backslash escapes the quote, so \"
        // becomes \\\". Before any other character the run is copied unchanged.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// This process's environment block less the variables named in `unset`.
std::wstring EnvironmentWithout(const std::vector<std::string>& unset) {
    std::wstring block;
    wchar_t* all = GetEnvironmentStringsW();
    // The block is a row of null-terminated strings that ends with an empty one, so each step
    // skips one string and its terminator.
    for (const wchar_t* entry = all; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::filesystem::path asPath(entry);
        const std::string text = asPath.string();
        bool dropped = false;
        for (const std::string& name : unset) {
            dropped = dropped || text.rfind(name + "=", 0) == 0;
        }
        if (!dropped) {
            block.append(entry).push_back(L'\0');
        }
    }
    FreeEnvironmentStringsW(all);
    // The extra null is the empty string that ends the block.
    block.push_back(L'\0');
    return block;
}

// Opens a new or emptied file for writing, with a handle that a child process can inherit. The
// caller closes it.
HANDLE InheritableFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ThrowLastError("ChildProcess(): CreateFile");
    }
    return file;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& scratch,
                           const std::vector<std::string>& unset) {
    NameOutputFiles(scratch);

    // Windows passes one command line instead of an argument array, so each argument is quoted and
    // joined with spaces for the child to split again.
    std::wstring commandLine;
    for (const std::string& a : argv) {
        commandLine +=
            (commandLine.empty() ? L"" : L" ") + Quoted(std::filesystem::path(a).wstring());
    }
    std::wstring environment = EnvironmentWithout(unset);
    const HANDLE out = InheritableFile(outPath_);
    const HANDLE err = InheritableFile(errPath_);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring program = std::filesystem::path(argv.at(0)).wstring();
    // Handle inheritance must be TRUE for the child to receive the output files, and the Unicode
    // flag tells the call that the environment block holds wide characters.
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                        scratch.c_str(), &startup, &process);
    // The child has its own inherited copies, so the parent's are closed whether or not the start
    // succeeded.
    CloseHandle(out);
    CloseHandle(err);
    if (started == FALSE) {
        ThrowLastError("ChildProcess(): CreateProcess");
    }
    // Only the process handle is needed for waiting, killing and reading the exit code. It stays
    // open until Wait or the destructor closes it.
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    pid_ = static_cast<pid_t>(process.dwProcessId);
}

ChildProcess::~ChildProcess() {
    if (process_ != nullptr) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
        CloseHandle(process_);
    }
}

ChildExit ChildProcess::Wait(std::chrono::milliseconds timeout) {
    ChildExit result;
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        result.code = static_cast<int>(code);
    } else {
        // TerminateProcess only starts the termination. The wait makes sure the child is gone, and
        // its file handles with it, before the output is read; the code stays -1.
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
    }
    CloseHandle(process_);
    // A null handle tells the destructor that nothing is left to terminate or close. Wait needs a
    // live handle, so it is called once per object.
    process_ = nullptr;
    pid_ = -1;
    result.out = ReadAll(outPath_);
    result.err = ReadAll(errPath_);
    return result;
}

ScratchDir::ScratchDir() {
    static std::atomic<int> serial{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base /
            ("kivo-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++));
        // create_directory returns false when the folder already exists, for example one left by
        // an earlier process with the same id, and the next serial number is tried.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("ScratchDir(): no fresh folder under " + base.string());
}

} // namespace kivo::testing
