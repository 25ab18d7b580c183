/*
 * Does the same work on Windows through the C runtime's descriptors and the narrow system calls.
 * Between begin() and end(), descriptor 1 points at a temporary file. end() restores the output
 * and returns the bytes added since begin(). Names are kept in the ANSI code page and pass through
 * UTF-16 when a path or UTF-8 is wanted.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>

#include "system.h"

namespace tavbmp::info {

namespace {

// The first call, without a buffer, measures, and the second fills a string of that size. Empty
// text returns early because the system call treats a length of 0 as an error. The length is
// passed explicitly, so no terminating zero is counted or written. A failed conversion gives an
// empty string.
std::wstring widen(const std::string& text, UINT code_page) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int wide_length = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_length > 0 ? wide_length : 0), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), length, wide.data(), wide_length);
    return wide;
}

// Measures and then fills, like widen. The last two arguments stay null, as CP_UTF8 requires. With
// the ANSI code page, a character it lacks is replaced, so the result may not lead back to the
// same name.
std::string narrow(const std::wstring& wide, UINT code_page) {
    if (wide.empty()) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int narrow_length =
        WideCharToMultiByte(code_page, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(narrow_length > 0 ? narrow_length : 0), '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), length, text.data(), narrow_length, nullptr,
                        nullptr);
    return text;
}

}  // namespace

// The DLL and this program share one C runtime (msvcrt), so pointing its
// descriptor 1 at the file catches what the DLL prints.
output_catcher::output_catcher() {
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD folder_length = GetTempPathA(sizeof folder, folder);
    // A length over MAX_PATH is the size the folder name would need, not a name in the buffer. The
    // 0 given to GetTempFileNameA makes it choose a unique name and create the file.
    if (folder_length == 0 || folder_length > MAX_PATH ||
        GetTempFileNameA(folder, "tbi", 0, name) == 0) {
        return;
    }
    // Deleted by the system when it is closed, whatever happens.
    file_ = _open(name, _O_RDWR | _O_BINARY | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
    // The file already exists by now, so it is removed by name when it cannot be opened.
    if (file_ < 0) {
        DeleteFileA(name);
    }
}

output_catcher::~output_catcher() {
    if (file_ >= 0) {
        _close(file_);
    }
}

void output_catcher::begin() {
    // Sends out what the tool itself has buffered before the switch.
    std::fflush(stdout);
    start_ = _lseeki64(file_, 0, SEEK_END);
    // Gives -1 when there is no standard output, which end() tests.
    saved_output_ = _dup(1);
    _dup2(file_, 1);
}

std::string output_catcher::end() {
    std::fflush(stdout);
    // Descriptor 1 shares the file's position: it stands after what was written.
    const std::int64_t stop = _lseeki64(file_, 0, SEEK_CUR);
    if (saved_output_ >= 0) {
        _dup2(saved_output_, 1);
        _close(saved_output_);
        saved_output_ = -1;
    } else {
        _close(1);  // there was no standard output to give back
    }
    std::string caught(stop > start_ ? static_cast<std::size_t>(stop - start_) : 0, '\0');
    // _read starts at the shared position, so it is moved back to where this call's text begins
    // and afterwards to the end again.
    _lseeki64(file_, start_, SEEK_SET);
    const int got = _read(file_, caught.data(), static_cast<unsigned>(caught.size()));
    caught.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    _lseeki64(file_, 0, SEEK_END);
    return caught;
}

std::optional<std::uint64_t> file_size_of(const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &facts) == 0 ||
        (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // The size comes in two halves: high 1 and low 0 make 4294967296 bytes.
    return (static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
}

std::filesystem::path path_of(const std::string& name) {
    return {widen(name, CP_ACP)};
}

std::string name_of(const std::filesystem::path& path) {
    return narrow(path.native(), CP_ACP);
}

std::string utf8_name(const std::string& name) {
    // The two code pages are joined through UTF-16.
    return narrow(widen(name, CP_ACP), CP_UTF8);
}

}  // namespace tavbmp::info
