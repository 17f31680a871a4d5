#include <windows.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "tests/cli/tparts_runner.hpp"

namespace textparts::test {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring text(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
        L'\0');
    (void)MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(),
                              static_cast<int>(text.size()));
    return text;
}

std::wstring program_path() {
    if (const char* path = std::getenv("TPARTS_EXE"); path != nullptr && *path != '\0') {
        return wide(path);
    }
    return wide(TPARTS_EXE);
}

// One argument as the C runtime splits a command line: quoted, with backslashes doubled
// only where a quote follows them.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// A temporary file the child inherits, gone once closed.
HANDLE scratch_file() {
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, directory) == 0 ||
        GetTempFileNameW(directory, L"tpt", 0, name) == 0) {
        throw std::runtime_error("can't name a temporary file");
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("can't create a temporary file");
    return file;
}

std::string read_all(HANDLE file) {
    std::string text;
    (void)SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        text.append(buffer, got);
    }
    (void)CloseHandle(file);
    return text;
}

}  // namespace

struct TpartsProcess::Outputs {
    HANDLE process = nullptr;
    HANDLE out = scratch_file();
    HANDLE err = scratch_file();
};

namespace {

HANDLE start(const std::vector<std::string>& arguments, const std::string& input, HANDLE out,
             HANDLE err) {
    const std::wstring program = program_path();
    std::wstring line;
    append_quoted(line, program);
    for (const auto& argument : arguments) {
        line += L' ';
        append_quoted(line, wide(argument));
    }
    HANDLE in = scratch_file();
    DWORD written = 0;
    if (!input.empty() &&
        WriteFile(in, input.data(), static_cast<DWORD>(input.size()), &written, nullptr) == 0) {
        throw std::runtime_error("can't write the standard input");
    }
    (void)SetFilePointer(in, 0, nullptr, FILE_BEGIN);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started{};
    // Wine, busy with other work, now and then fails to start a process at all; it has then
    // not run, so trying again changes nothing a test looks at.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &started) != 0) {
            break;
        }
        if (attempt == 3) throw std::runtime_error("can't start tparts");
        Sleep(200);
    }
    (void)CloseHandle(in);
    (void)CloseHandle(started.hThread);
    return started.hProcess;
}

TpartsRun finish(HANDLE process, HANDLE out, HANDLE err) {
    DWORD code = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
        GetExitCodeProcess(process, &code) == 0) {
        throw std::runtime_error("lost tparts");
    }
    (void)CloseHandle(process);
    TpartsRun run;
    run.exit_code = static_cast<int>(code);
    // What Windows reports for a console program that Ctrl-C ended.
    if (code == static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) {
        run.exit_code = -1;
        run.signal = SIGINT;
    }
    run.out = read_all(out);
    run.err = read_all(err);
    return run;
}

}  // namespace

TpartsRun run_tparts(const std::vector<std::string>& arguments, const std::string& input) {
    HANDLE out = scratch_file();
    HANDLE err = scratch_file();
    return finish(start(arguments, input, out, err), out, err);
}

TpartsProcess::TpartsProcess(const std::vector<std::string>& arguments, bool on_terminal)
    : outputs_(std::make_unique<Outputs>()) {
    if (on_terminal) throw std::runtime_error("no pseudo-terminal on Windows");
    outputs_->process = start(arguments, {}, outputs_->out, outputs_->err);
}

TpartsProcess::~TpartsProcess() {
    if (outputs_->process != nullptr) {
        (void)TerminateProcess(outputs_->process, 1);
        (void)WaitForSingleObject(outputs_->process, INFINITE);
        (void)CloseHandle(outputs_->process);
    }
}

namespace {

namespace fs = std::filesystem;

// The first bytes of a file, or none where it can't be read (as some in /proc can't).
std::string read_start(const fs::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    char buffer[256];
    DWORD got = 0;
    const bool read = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0;
    (void)CloseHandle(file);
    return read ? std::string(buffer, got) : std::string();
}

// The file number of a directory, the Linux inode under Wine; 0 when it can't be opened.
// (std::filesystem::equivalent can't tell directories apart here: the C runtime gives
// every file the inode 0.)
ULONGLONG file_number(const fs::path& directory) {
    HANDLE handle =
        CreateFileW(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    (void)CloseHandle(handle);
    return known ? (ULONGLONG{information.nFileIndexHigh} << 32U) | information.nFileIndexLow : 0;
}

// The Linux process Wine runs tparts in: the one that runs the program in our directory,
// the test's own scratch directory (Wine puts a process there on Linux too).
std::string unix_process_id() {
    const std::string program = fs::path(program_path()).filename().string();
    const ULONGLONG ours = file_number(fs::current_path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::string found;
        int matches = 0;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator("Z:/proc", ignored)) {
            const std::string id = entry.path().filename().string();
            if (id.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string command = read_start(entry.path() / "cmdline");
            if (fs::path(command.substr(0, command.find('\0'))).filename() != program) continue;
            if (file_number(entry.path() / "cwd") != ours) continue;
            found = id;
            ++matches;
        }
        if (matches == 1) return found;
        if (matches > 1) throw std::runtime_error("more than one tparts runs here");
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("tparts is no Linux process here: not under Wine?");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

// Wine turns SIGINT into the console's Ctrl-C event, so the console handler gets what a
// Ctrl-C on Windows sends. GenerateConsoleCtrlEvent would be the Windows way, but it needs
// a console, and Wine gives the tests none (it fails with ERROR_INVALID_ACCESS). Wine
// starts a Linux program such as kill as it would a Windows one.
void TpartsProcess::send(int signal_number) const {
    std::wstring line = L"kill -" + std::to_wstring(signal_number) + L" " + wide(unix_process_id());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(L"Z:\\bin\\kill", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started) == 0) {
        throw std::runtime_error("can't start kill");
    }
    (void)WaitForSingleObject(started.hProcess, INFINITE);
    (void)CloseHandle(started.hThread);
    (void)CloseHandle(started.hProcess);
}

TpartsRun TpartsProcess::wait() {
    HANDLE process = std::exchange(outputs_->process, nullptr);
    return finish(process, outputs_->out, outputs_->err);
}

}  // namespace textparts::test
