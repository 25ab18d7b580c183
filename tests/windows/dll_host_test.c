/*
 * A Windows host of tavbmp.dll, written as a host program would be: the DLL
 * is loaded with LoadLibraryA and each entry point is found with
 * GetProcAddress, by its decorated name (_save_bmp@28), by its plain name
 * (save_bmp) and by its ordinal. Both DLLs export all three: the 32-bit one
 * under the stdcall names with plain aliases, the 64-bit one under the plain
 * names with the decorated ones as aliases, at the same ordinals.
 * The checks are those only a real Windows process can make: the last-error
 * code, file sharing between handles, threads, and the loader itself.
 *
 * Usage: dll_host_test [PATH_OF_TAVBMP_DLL]   (default: tavbmp.dll on the search path)
 * Prints one line per check and a closing "N passed, N failed" line.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavbmp.h"

typedef bmp_status(TAVBMP_CALL *read_header_fn)(const char *, bmp_info *);
typedef bmp_status(TAVBMP_CALL *read_file_fn)(const char *, uint8_t *, int32_t *, int32_t *);
typedef bmp_status(TAVBMP_CALL *save_fn)(const char *, const uint8_t *, int32_t, int32_t, int32_t,
                                         int32_t, int32_t);

typedef struct entry_points {
    const char *how_found;
    read_header_fn read_header;
    read_file_fn read_file;
    save_fn save;
} entry_points;

static const char open_failed_message[] = "ERROR: CreateFile () failed..\n";

static int passed_checks, failed_checks;
static char scratch_folder[MAX_PATH];

static void check(int condition, const char *what) {
    if (condition) {
        ++passed_checks;
        printf("ok    %s\n", what);
    } else {
        ++failed_checks;
        printf("FAIL  %s\n", what);
    }
    fflush(stdout);
}

static void check_code(DWORD actual, DWORD expected, const char *what) {
    char line[256];
    snprintf(line, sizeof line, "%s (last error %lu, expected %lu)", what, (unsigned long)actual,
             (unsigned long)expected);
    check(actual == expected, line);
}

/* ---- scratch files ---------------------------------------------------- */

static void scratch_path(const char *name, char *path) {
    snprintf(path, MAX_PATH, "%s\\%s", scratch_folder, name);
}

static int make_scratch_folder(void) {
    char temp[MAX_PATH];
    if (GetTempPathA(sizeof temp, temp) == 0)
        return 0;
    snprintf(scratch_folder, sizeof scratch_folder, "%stavbmp-host-%lu", temp,
             (unsigned long)GetCurrentProcessId());
    return CreateDirectoryA(scratch_folder, NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

static void remove_scratch_folder(void) {
    char pattern[MAX_PATH], path[MAX_PATH];
    WIN32_FIND_DATAA found;
    scratch_path("*", pattern);
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                scratch_path(found.cFileName, path);
                DeleteFileA(path);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(scratch_folder);
}

static long read_whole_file(const char *path, char *content, long capacity) {
    FILE *file = fopen(path, "rb");
    if (file == NULL)
        return -1;
    long size = (long)fread(content, 1, (size_t)capacity, file);
    fclose(file);
    return size;
}

static int write_whole_file(const char *path, const char *content, size_t size) {
    FILE *file = fopen(path, "wb");
    if (file == NULL)
        return 0;
    int written = fwrite(content, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

/* ---- standard output, captured through a file ------------------------- */
/* The DLL prints through the same C runtime (msvcrt) as this program, so
 * pointing descriptor 1 at a file catches its messages. */

static int saved_stdout = -1;
static char capture_path[MAX_PATH];

static void begin_capture(void) {
    fflush(stdout);
    scratch_path("stdout.txt", capture_path);
    int file = _open(capture_path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    saved_stdout = _dup(1);
    _dup2(file, 1);
    _close(file);
}

static void end_capture(char *text, long capacity) {
    fflush(stdout);
    _dup2(saved_stdout, 1);
    _close(saved_stdout);
    long size = read_whole_file(capture_path, text, capacity - 1);
    text[size < 0 ? 0 : size] = '\0';
}

/* ---- images ----------------------------------------------------------- */

enum { WIDTH = 37, HEIGHT = 11 };

static int32_t caller_stride(int depth, int32_t width) {
    return depth == 1 ? (width + 7) / 8 : depth == 8 ? width : 3 * width;
}

static int32_t loaded_stride(int depth, int32_t width) {
    return depth == 1 ? (width + 7) / 8 : 4 * ((3 * width + 3) / 4);
}

static void make_image(int depth, int32_t width, int32_t height, uint8_t *pixels) {
    int32_t stride = caller_stride(depth, width);
    for (int32_t k = 0; k < stride * height; ++k)
        pixels[k] = (uint8_t)(k * 29 + depth);
}

/* The loaded buffer holds what was saved: bits at depth 1, each grey level
 * three times at depth 8, the same blue, green, red at depth 24. */
static int pixels_match(int depth, int32_t width, int32_t height, const uint8_t *saved,
                        const uint8_t *loaded) {
    int32_t in_stride = caller_stride(depth, width), out_stride = loaded_stride(depth, width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = saved + y * in_stride;
        const uint8_t *out = loaded + y * out_stride;
        for (int32_t x = 0; x < width; ++x) {
            if (depth == 1) {
                int mask = 0x80 >> (x % 8);
                if ((in[x / 8] & mask) != (out[x / 8] & mask))
                    return 0;
            } else {
                for (int channel = 0; channel < 3; ++channel) {
                    uint8_t expected = depth == 8 ? in[x] : in[3 * x + channel];
                    if (out[3 * x + channel] != expected)
                        return 0;
                }
            }
        }
    }
    return 1;
}

/* ---- the checks ------------------------------------------------------- */

static FARPROC find(HMODULE dll, const char *name) {
    FARPROC entry = GetProcAddress(dll, name);
    char line[128];
    snprintf(line, sizeof line, "GetProcAddress finds %s", name);
    check(entry != NULL, line);
    return entry;
}

static void check_same_function(FARPROC decorated, FARPROC plain, WORD ordinal, HMODULE dll,
                                const char *what) {
    char line[128];
    snprintf(line, sizeof line, "%s: both names and ordinal %u are the same function", what,
             ordinal);
    check(decorated == plain && decorated == GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)), line);
}

static void round_trip(const entry_points *api, int depth) {
    static uint8_t saved[3 * WIDTH * HEIGHT], loaded[4 * WIDTH * HEIGHT];
    char path[MAX_PATH], what[128];
    snprintf(what, sizeof what, "%s: save, header and load at depth %d", api->how_found, depth);
    scratch_path("round-trip.bmp", path);
    make_image(depth, WIDTH, HEIGHT, saved);
    memset(loaded, 0xAA, sizeof loaded);

    bmp_info info = {0, 0, 0, 0, 0};
    int32_t width = 0, height = 0;
    bmp_status saved_status =
        api->save(path, saved, WIDTH, HEIGHT, 300, depth, caller_stride(depth, WIDTH));
    bmp_status header_status = api->read_header(path, &info);
    bmp_status load_status = api->read_file(path, loaded, &width, &height);
    check(saved_status == 0 && header_status == 0 && load_status == 0 && info.width == WIDTH &&
              info.height == HEIGHT && info.bits_per_pixel == depth && info.resolution == 299 &&
              info.height_again == HEIGHT && width == WIDTH && height == HEIGHT &&
              pixels_match(depth, WIDTH, HEIGHT, saved, loaded),
          what);
}

static void last_error_after_save(const entry_points *api) {
    static const uint8_t pixels[3] = {1, 2, 3};
    char path[MAX_PATH], output[256];

    scratch_path("ok.bmp", path);
    SetLastError(ERROR_INVALID_HANDLE);
    check(api->save(path, pixels, 1, 1, 72, 24, 3) == 0, "a save succeeds");
    check_code(GetLastError(), 0, "a successful save sets the last error to 0");

    scratch_path("no-such-folder\\image.bmp", path);
    SetLastError(0);
    begin_capture();
    bmp_status status = api->save(path, pixels, 1, 1, 72, 24, 3);
    DWORD code = GetLastError();
    end_capture(output, sizeof output);
    check(status == -1, "a save into a missing folder returns -1");
    check_code(code, ERROR_PATH_NOT_FOUND, "and leaves the code of the failed open");
    check(output[0] == '\0', "and prints nothing");

    static const char original[] = "keep";
    scratch_path("existing.bmp", path);
    write_whole_file(path, original, 4);
    SetLastError(0);
    status = api->save(path, pixels, 1, 1, 72, 4, 3);
    code = GetLastError();
    char content[16];
    long size = read_whole_file(path, content, sizeof content);
    check(status == -1 && size == 4 && memcmp(content, original, 4) == 0,
          "a save at depth 4 returns -1 and leaves the existing file alone");
    check_code(code, ERROR_INVALID_PARAMETER, "with the code of an invalid parameter");
}

/* Wine maps drive Z: to the Unix root, where /dev/full refuses every byte:
 * the save fails in the final close (small image) or during the rows. */
static void full_disk(const entry_points *api) {
    static const char full_device[] = "Z:\\dev\\full";
    static uint8_t pixels[3 * 2000 * 100];
    HANDLE probe = CreateFileA(full_device, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (probe == INVALID_HANDLE_VALUE) {
        printf("skip  full disk: %s does not exist here\n", full_device);
        return;
    }
    CloseHandle(probe);
    const int32_t widths[2] = {3, 2000};
    for (int k = 0; k < 2; ++k) {
        char what[128];
        SetLastError(0);
        bmp_status status = api->save(full_device, pixels, widths[k], 100, 72, 24, 3 * widths[k]);
        DWORD code = GetLastError();
        snprintf(what, sizeof what, "a save of width %ld onto a full disk returns -1",
                 (long)widths[k]);
        check(status == -1, what);
        check_code(code, ERROR_DISK_FULL, "with the code of a full disk");
    }
}

typedef struct reader_job {
    const entry_points *api;
    const char *path;
    HANDLE start;
    int failures;
    uint8_t *pixels;
} reader_job;

enum { THREAD_WIDTH = 301, THREAD_HEIGHT = 97, THREAD_READS = 20 };

static DWORD WINAPI read_repeatedly(LPVOID argument) {
    reader_job *job = (reader_job *)argument;
    WaitForSingleObject(job->start, INFINITE);
    for (int k = 0; k < THREAD_READS; ++k) {
        int32_t width = 0, height = 0;
        if (job->api->read_file(job->path, job->pixels, &width, &height) != 0 ||
            width != THREAD_WIDTH || height != THREAD_HEIGHT) {
            ++job->failures;
        }
    }
    return 0;
}

static void two_threads_read_one_file(const entry_points *api) {
    static uint8_t saved[3 * THREAD_WIDTH * THREAD_HEIGHT];
    static uint8_t loaded[2][4 * THREAD_WIDTH * THREAD_HEIGHT];
    char path[MAX_PATH];
    scratch_path("shared.bmp", path);
    make_image(24, THREAD_WIDTH, THREAD_HEIGHT, saved);
    if (api->save(path, saved, THREAD_WIDTH, THREAD_HEIGHT, 96, 24, 3 * THREAD_WIDTH) != 0) {
        check(0, "two threads: the file to read is saved");
        return;
    }
    /* Both threads wait for one signal, so their reads overlap. */
    HANDLE start = CreateEventA(NULL, TRUE, FALSE, NULL);
    reader_job jobs[2];
    HANDLE threads[2];
    for (int k = 0; k < 2; ++k) {
        reader_job job = {api, path, start, 0, loaded[k]};
        jobs[k] = job;
        threads[k] = CreateThread(NULL, 0, read_repeatedly, &jobs[k], 0, NULL);
    }
    SetEvent(start);
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    for (int k = 0; k < 2; ++k)
        CloseHandle(threads[k]);
    CloseHandle(start);
    check(jobs[0].failures == 0 && jobs[1].failures == 0,
          "two threads reading one file at once both get 0 every time");
    check(pixels_match(24, THREAD_WIDTH, THREAD_HEIGHT, saved, loaded[0]) &&
              memcmp(loaded[0], loaded[1], sizeof loaded[0]) == 0,
          "and the same pixels");
}

static void refused_by_sharing(const entry_points *api) {
    static const uint8_t pixels[3] = {1, 2, 3};
    char path[MAX_PATH], output[256];
    scratch_path("held.bmp", path);
    api->save(path, pixels, 1, 1, 72, 24, 3);

    /* Another opener holds the file for writing and shares it with nobody. */
    HANDLE holder =
        CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    check(holder != INVALID_HANDLE_VALUE, "a writer holds the file without sharing it");
    bmp_info info = {0, 0, 0, 0, 0};
    int32_t width = -5, height = -5;
    uint8_t loaded[4];
    begin_capture();
    bmp_status header_status = api->read_header(path, &info);
    DWORD header_code = GetLastError();
    bmp_status file_status = api->read_file(path, loaded, &width, &height);
    DWORD file_code = GetLastError();
    end_capture(output, sizeof output);
    CloseHandle(holder);

    char expected_output[128];
    snprintf(expected_output, sizeof expected_output, "%s%s", open_failed_message,
             open_failed_message);
    check(header_status == -1 && file_status == -1 && width == -5 && height == -5,
          "both readers are refused with -1 and store nothing");
    check(strcmp(output, expected_output) == 0, "each prints \"ERROR: CreateFile () failed..\"");
    check_code(header_code, ERROR_SHARING_VIOLATION, "the header query leaves the open's code");
    check_code(file_code, ERROR_SHARING_VIOLATION, "the loader leaves the open's code");
    check(api->read_header(path, &info) == 0, "once the writer lets go, the file reads again");

    /* A reader shares the file with readers only, so a save must wait. */
    HANDLE reader = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    SetLastError(0);
    bmp_status save_status = api->save(path, pixels, 1, 1, 72, 24, 3);
    DWORD save_code = GetLastError();
    CloseHandle(reader);
    check(save_status == -1, "a save into a file that is being read returns -1");
    check_code(save_code, ERROR_SHARING_VIOLATION, "with the sharing violation of its open");

    /* A folder is not a file: the open fails as for a missing file. */
    begin_capture();
    header_status = api->read_header(scratch_folder, &info);
    end_capture(output, sizeof output);
    check(header_status == -1 && strcmp(output, open_failed_message) == 0,
          "a folder cannot be opened as a file");
}

static entry_points find_entry_points(HMODULE dll, int decorated) {
    entry_points api;
    api.how_found = decorated ? "decorated names" : "plain names";
    api.read_header = (read_header_fn)(void (*)(void))find(
        dll, decorated ? "_read_BMP_header@8" : "read_BMP_header");
    api.read_file =
        (read_file_fn)(void (*)(void))find(dll, decorated ? "_read_BMP_file@16" : "read_BMP_file");
    api.save = (save_fn)(void (*)(void))find(dll, decorated ? "_save_bmp@28" : "save_bmp");
    return api;
}

int main(int argc, char **argv) {
    const char *dll_path = argc > 1 ? argv[1] : "tavbmp.dll";
    if (!make_scratch_folder()) {
        printf("cannot make a scratch folder\n");
        return 2;
    }
    HMODULE dll = LoadLibraryA(dll_path);
    check(dll != NULL, "LoadLibraryA loads tavbmp.dll");
    if (dll == NULL) {
        printf("%d passed, %d failed\n", passed_checks, failed_checks);
        return 1;
    }

    entry_points by_decorated = find_entry_points(dll, 1);
    entry_points by_plain = find_entry_points(dll, 0);
    check(
        GetProcAddress(dll, "DllMain") == NULL && GetProcAddress(dll, MAKEINTRESOURCEA(7)) == NULL,
        "nothing else is exported");
    if (by_decorated.read_header && by_decorated.read_file && by_decorated.save &&
        by_plain.read_header && by_plain.read_file && by_plain.save) {
        check_same_function((FARPROC)(void (*)(void))by_decorated.read_file,
                            (FARPROC)(void (*)(void))by_plain.read_file, 1, dll, "read_BMP_file");
        check_same_function((FARPROC)(void (*)(void))by_decorated.read_header,
                            (FARPROC)(void (*)(void))by_plain.read_header, 2, dll,
                            "read_BMP_header");
        check_same_function((FARPROC)(void (*)(void))by_decorated.save,
                            (FARPROC)(void (*)(void))by_plain.save, 3, dll, "save_bmp");
        const int depths[3] = {1, 8, 24};
        for (int k = 0; k < 3; ++k) {
            round_trip(&by_decorated, depths[k]);
            round_trip(&by_plain, depths[k]);
        }
        last_error_after_save(&by_decorated);
        full_disk(&by_decorated);
        two_threads_read_one_file(&by_decorated);
        refused_by_sharing(&by_decorated);
    }

    check(FreeLibrary(dll) == TRUE, "FreeLibrary unloads the DLL");
    remove_scratch_folder();
    printf("%d passed, %d failed\n", passed_checks, failed_checks);
    return failed_checks == 0 ? 0 : 1;
}
