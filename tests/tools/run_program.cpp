/*
 * Starts the tavbmp-info program directly, with its standard output and error sent to two files,
 * waits for it to end and reads both files back as text. Each platform has its own `run`, which
 * returns the exit status or -1; `run_info` puts the argument list and the scratch folder around
 * it. The files are read only after `run` has returned, so a finished program's output is there
 * whole. `lines_of` works apart from this, on text a test hands it.
 */
#include "run_program.h"

#include "support/scratch_dir.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace tavbmp::test {

namespace {

// Windows programs end their text lines with CR LF.
std::string as_text(const bytes& content) {
    std::string text(content.begin(), content.end());
#ifndef _WIN32
    return text;
#else
    std::string kept;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // A CR goes only when an LF follows it directly; a lone CR is the program's own output and
        // stays for the tests to see.
        if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) {
            kept += text[k];
        }
    }
    return kept;
#endif
}

#ifdef _WIN32
// One argument as the C runtime's command-line parser reads it back.
std::string quoted(const std::string& argument) {
    // An empty argument needs quotes too, or it would vanish between two spaces.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        return argument;
    }
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them, so before a quote they are doubled
        // and one more escapes it: one backslash and a quote become three backslashes and a quote.
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled, or the last would escape
    // that quote.
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

HANDLE inheritable_file(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

int run(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
    std::string command_line;
    for (const std::string& argument : argv) {
        command_line += (command_line.empty() ? "" : " ") + quoted(argument);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable_file(out);
    startup.hStdError = inheritable_file(err);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(argv[0].c_str(), command_line.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &process);
    // A started child holds its own inherited copies; closing these before the result is tested
    // covers both paths.
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A crash ends the process with an exception code, far above any exit status.
    return code <= 255 ? static_cast<int>(code) : -1;
}
#else
int run(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    pid_t child = 0;
    const int failure =
        posix_spawn(&child, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: there is a child to wait for only if the spawn succeeded, and `status`
    // means something only after a successful wait. A child killed by a signal fails WIFEXITED and
    // gives -1.
    if (failure != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
#endif

}  // namespace

program_run run_info(const std::vector<std::string>& arguments) {
    const scratch_dir folder;
    std::vector<std::string> argv{TAVBMP_INFO_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    program_run result;
    result.exit_status = run(argv, folder.path("out.txt"), folder.path("err.txt"));
    result.out = as_text(read_whole_file(folder.path("out.txt")));
    result.err = as_text(read_whole_file(folder.path("err.txt")));
    return result;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // Keeps a last line without a line feed; a final line feed adds no empty line, and empty text
    // gives no lines.
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

}  // namespace tavbmp::test
