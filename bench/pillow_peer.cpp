/*
 * Runs a Python script as a child process and exchanges single lines with it over two pipes: a
 * tab-separated request goes out, and one answer line is read before the next request. start
 * launches the script and takes its greeting, which decides whether available_ is set. Timings and
 * loads all pass through ask, which gives an empty answer while the script is unavailable, so they
 * fail without touching the pipes.
 */
#include "pillow_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "result_checks.h"

extern char** environ;

namespace bench {

namespace {

// Where the build put the script: beside this file in the source tree.
const char* const script_path = TAVBMP_BENCH_PILLOW_SCRIPT;

// Stops at a newline or at end of file and drops the newline. An empty line and a closed pipe both
// give an empty string, which callers take as no answer.
std::string read_line(std::FILE* from) {
    std::string line;
    int next = 0;
    while ((next = std::fgetc(from)) != EOF && next != '\n') {
        line.push_back(static_cast<char>(next));
    }
    return line;
}

// A pipe may take only part of the text, so the rest is sent in further writes. An interrupted
// write is repeated; another error, or a write of nothing, ends the loop with false.
bool write_all(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(descriptor, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Leaves out the newline, which ask adds, so that load can append one more field.
std::string request(const char* command, const encoded_image& image, std::int32_t layout,
                    int calls) {
    return std::string(command) + "\t" + (image.from_memory ? "memory" : "file") + "\t" +
           layout_name(layout) + "\t" + std::to_string(calls) + "\t" + image.path;
}

}  // namespace

// waitpid blocks until the child ends, so the pipes are closed first: a child waiting for input
// then sees end of file.
pillow_peer::~pillow_peer() {
    if (requests_ >= 0) {
        ::close(requests_);
    }
    if (answers_ != nullptr) {
        std::fclose(answers_);
    }
    // A failed start leaves -1 here, and waitpid(-1) would wait for any child of the benchmark.
    if (process_ > 0) {
        int status = 0;
        ::waitpid(process_, &status, 0);
    }
}

void pillow_peer::start(const std::string& python, bool cpu_time) {
    if (::access(script_path, R_OK) != 0) {
        status_ = std::string(script_path) + " is missing";
        return;
    }
    // A process that ended makes a request fail instead of ending the benchmark.
    ::signal(SIGPIPE, SIG_IGN);
    int to_python[2];
    int from_python[2];
    // O_CLOEXEC keeps the parent's ends out of the child. If the child inherited the write end of
    // its own input, it would never see end of file there. The copies made by dup2 below do not
    // carry the flag.
    if (::pipe2(to_python, O_CLOEXEC) != 0) {
        status_ = "no pipe";
        return;
    }
    if (::pipe2(from_python, O_CLOEXEC) != 0) {
        ::close(to_python[0]);
        ::close(to_python[1]);
        status_ = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_python[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_python[1], STDOUT_FILENO);
    std::string program = python;
    std::string script = script_path;
    std::string clock_option = "--cpu-time";
    // The list must end with a null pointer; without cpu_time the third entry already ends it.
    char* arguments[] = {program.data(), script.data(), cpu_time ? clock_option.data() : nullptr,
                         nullptr};
    // Searches PATH for the program and returns the error number itself, which is why strerror
    // gets failure and not errno.
    const int failure =
        ::posix_spawnp(&process_, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_python[0]);
    ::close(from_python[1]);
    // Stored before failure is tested, so the destructor closes both ends even when nothing was
    // started.
    requests_ = to_python[1];
    answers_ = ::fdopen(from_python[0], "r");
    if (failure != 0) {
        process_ = -1;
        status_ = "cannot start " + python + ": " + std::strerror(failure);
        return;
    }
    // Blocks until the script has sent its first line or closed its output. The prefixes "ready "
    // and "absent " are 6 and 7 characters long, and what follows them is kept for status_.
    const std::string first = answers_ != nullptr ? read_line(answers_) : "";
    if (first.rfind("ready ", 0) == 0) {
        available_ = true;
        status_ = first.substr(6);
    } else if (first.rfind("absent ", 0) == 0) {
        status_ = python + " cannot import Pillow and NumPy (" + first.substr(7) + ")";
    } else {
        status_ = python + " did not start " + script_path;
    }
}

std::string pillow_peer::ask(const std::string& line) {
    if (!available_ || !write_all(requests_, line + "\n")) {
        return "";
    }
    return read_line(answers_);
}

double pillow_peer::timed(const std::string& line, const std::string& path) {
    const std::string answer = ask(line);
    char* end = nullptr;
    const double ms = std::strtod(answer.c_str(), &end);
    // The whole answer must be a number: "12.5" gives 12.5, while an error text gives -1. The
    // empty answer needs its own test, because strtod would stop at its terminator and let it pass
    // as 0 ms.
    if (answer.empty() || *end != '\0') {
        std::fprintf(stderr, "tavbmp_bench: Pillow on %s: %s\n", path.c_str(),
                     answer.empty() ? "no answer" : answer.c_str());
        return -1;
    }
    return ms;
}

double pillow_peer::time_loads(const encoded_image& image, std::int32_t layout, int calls) {
    return timed(request("time", image, layout, calls), image.path);
}

// The first four fields follow the order request uses; the output path, the indices with their
// size, and the palette come after them.
double pillow_peer::time_index_saves(const held_indices& image, bool into_memory,
                                     const std::string& output, int calls) {
    const std::string line = std::string("save\t") + (into_memory ? "memory" : "file") +
                             "\tINDEX\t" + std::to_string(calls) + "\t" + output + "\t" +
                             image.indices_path + "\t" + std::to_string(image.width) + "\t" +
                             std::to_string(image.height) + "\t" + image.palette_path;
    return timed(line, output);
}

bool pillow_peer::load(const encoded_image& image, std::int32_t layout,
                       const std::string& scratch_path, std::vector<std::uint8_t>& pixels,
                       std::string* why) {
    // The script writes the pixels to scratch_path and answers "done". On another answer pixels
    // stays as it was and why receives the reason.
    const std::string answer = ask(request("dump", image, layout, 1) + "\t" + scratch_path);
    if (answer != "done") {
        *why = answer.empty() ? "no answer" : answer;
        return false;
    }
    pixels = file_contents(scratch_path);
    std::remove(scratch_path.c_str());
    return true;
}

}  // namespace bench
