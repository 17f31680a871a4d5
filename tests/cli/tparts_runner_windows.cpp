#include <windows.h>

#include <cstdlib>
#include <stdexcept>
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

void TpartsProcess::send(int /*signal_number*/) const {
    throw std::runtime_error("Windows has no signals to send");
}

TpartsRun TpartsProcess::wait() {
    HANDLE process = std::exchange(outputs_->process, nullptr);
    return finish(process, outputs_->out, outputs_->err);
}

}  // namespace textparts::test
