/*
 * A Windows host of tavbmp.dll, written as a host program would be: the DLL
 * is loaded with LoadLibraryA and each entry point is found with
 * GetProcAddress, by its decorated name (_save_bmp@28), by its plain name
 * (save_bmp) and by its ordinals. Both DLLs export all three: the 32-bit one
 * under the stdcall names with plain aliases, the 64-bit one under the plain
 * names with the decorated ones as aliases, at the same ordinals.
 * The checks are those only a real Windows process can make: the last-error
 * code, file sharing between handles, threads, the loader itself, and calls
 * through the pointers GetProcAddress returns to every kind of entry point
 * (files, memory, UTF-16 names, the converting reader and saver, the palette
 * and 16-bit savers and the description of a file's headers).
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
#include <wchar.h>

#include "tavbmp.h"

/* GetProcAddress returns an untyped pointer, so the compiler cannot compare these types with the
   functions behind them. Arguments, their order and the calling convention TAVBMP_CALL must agree
   with tavbmp.h by hand; on 32 bits a mismatch would unbalance the stack. */
typedef bmp_status(TAVBMP_CALL *read_header_fn)(const char *, bmp_info *);
typedef bmp_status(TAVBMP_CALL *read_file_fn)(const char *, uint8_t *, int32_t *, int32_t *);
typedef bmp_status(TAVBMP_CALL *save_fn)(const char *, const uint8_t *, int32_t, int32_t, int32_t,
                                         int32_t, int32_t);
typedef size_t(TAVBMP_CALL *buffer_size_fn)(const bmp_info *);
typedef bmp_status(TAVBMP_CALL *read_bounded_fn)(const char *, uint8_t *, size_t, int32_t *,
                                                 int32_t *);
typedef bmp_status(TAVBMP_CALL *read_header_mem_fn)(const uint8_t *, size_t, bmp_info *);
typedef bmp_status(TAVBMP_CALL *read_file_mem_fn)(const uint8_t *, size_t, uint8_t *, size_t,
                                                  int32_t *, int32_t *);
/* The memory savers put three arguments before those of the file savers: the destination, its
   capacity and a cell for the encoded size. A null destination with capacity 0 is how the checks
   below ask for that size. */
typedef bmp_status(TAVBMP_CALL *save_mem_fn)(uint8_t *, size_t, size_t *, const uint8_t *, int32_t,
                                             int32_t, int32_t, int32_t, int32_t);
typedef bmp_status(TAVBMP_CALL *read_header_w_fn)(const wchar_t *, bmp_info *);
typedef bmp_status(TAVBMP_CALL *read_file_w_fn)(const wchar_t *, uint8_t *, int32_t *, int32_t *);
typedef bmp_status(TAVBMP_CALL *read_bounded_w_fn)(const wchar_t *, uint8_t *, size_t, int32_t *,
                                                   int32_t *);
typedef bmp_status(TAVBMP_CALL *save_w_fn)(const wchar_t *, const uint8_t *, int32_t, int32_t,
                                           int32_t, int32_t, int32_t);
/* The converting reader's own forms; its header queries and savers take the
 * arguments of the classic ones (a layout in place of the depth). */
typedef size_t(TAVBMP_CALL *image_size_fn)(int32_t, int32_t, int32_t, int32_t);
typedef bmp_status(TAVBMP_CALL *read_image_fn)(const char *, uint8_t *, size_t, int32_t *,
                                               int32_t *, int32_t, int32_t);
typedef bmp_status(TAVBMP_CALL *read_image_mem_fn)(const uint8_t *, size_t, uint8_t *, size_t,
                                                   int32_t *, int32_t *, int32_t, int32_t);
typedef bmp_status(TAVBMP_CALL *read_image_w_fn)(const wchar_t *, uint8_t *, size_t, int32_t *,
                                                 int32_t *, int32_t, int32_t);
/* The description, and the savers of palette files and 16-bit files. */
typedef bmp_status(TAVBMP_CALL *read_description_fn)(const char *, bmp_description *);
typedef bmp_status(TAVBMP_CALL *read_description_mem_fn)(const uint8_t *, size_t,
                                                         bmp_description *);
typedef bmp_status(TAVBMP_CALL *read_description_w_fn)(const wchar_t *, bmp_description *);
typedef bmp_status(TAVBMP_CALL *save_indexed_fn)(const char *, const uint8_t *, int32_t, int32_t,
                                                 int32_t, int32_t, const uint8_t *, int32_t,
                                                 int32_t, int32_t);
typedef bmp_status(TAVBMP_CALL *save_indexed_mem_fn)(uint8_t *, size_t, size_t *, const uint8_t *,
                                                     int32_t, int32_t, int32_t, int32_t,
                                                     const uint8_t *, int32_t, int32_t, int32_t);
typedef bmp_status(TAVBMP_CALL *save_indexed_w_fn)(const wchar_t *, const uint8_t *, int32_t,
                                                   int32_t, int32_t, int32_t, const uint8_t *,
                                                   int32_t, int32_t, int32_t);
typedef bmp_status(TAVBMP_CALL *save_image16_fn)(const char *, const uint8_t *, int32_t, int32_t,
                                                 int32_t, int32_t, int32_t, int32_t);
typedef bmp_status(TAVBMP_CALL *save_image16_mem_fn)(uint8_t *, size_t, size_t *, const uint8_t *,
                                                     int32_t, int32_t, int32_t, int32_t, int32_t,
                                                     int32_t);
typedef bmp_status(TAVBMP_CALL *save_image16_w_fn)(const wchar_t *, const uint8_t *, int32_t,
                                                   int32_t, int32_t, int32_t, int32_t, int32_t);

/* The export table as published: a host that binds by ordinal holds these
 * numbers, so they are written down here once more and never derived from
 * the .def file the DLL is built from. Each function is exported under its
 * plain name and its stdcall name (arguments of 4 bytes each on 32 bits), at
 * two ordinals. */
enum {
    /* These values index published[], the array of found addresses and the assignments in
       find_entry_points. Their order carries no meaning, since the table uses designated
       initialisers, but FUNCTION_COUNT must stay last. A new function needs a value here, a row in
       the table, a field in entry_points and an ENTRY line; a missing row would leave a null name. */
    READ_FILE,
    READ_HEADER,
    SAVE,
    BUFFER_SIZE,
    READ_BOUNDED,
    READ_HEADER_MEM,
    READ_FILE_MEM,
    SAVE_MEM,
    READ_HEADER_W,
    READ_FILE_W,
    READ_BOUNDED_W,
    SAVE_W,
    READ_IMAGE,
    READ_IMAGE_MEM,
    SAVE_IMAGE,
    SAVE_IMAGE_MEM,
    IMAGE_SIZE,
    READ_IMAGE_HEADER,
    READ_IMAGE_HEADER_MEM,
    READ_IMAGE_W,
    SAVE_IMAGE_W,
    READ_IMAGE_HEADER_W,
    READ_DESCRIPTION,
    READ_DESCRIPTION_MEM,
    SAVE_INDEXED,
    SAVE_INDEXED_MEM,
    SAVE_IMAGE16,
    SAVE_IMAGE16_MEM,
    READ_DESCRIPTION_W,
    SAVE_INDEXED_W,
    SAVE_IMAGE16_W,
    FUNCTION_COUNT
};

/* argument_bytes is the number after the @ of the stdcall name. save_bmp takes seven arguments of
   4 bytes, hence 28. The number stays the same in the 64-bit DLL, where pointers are wider,
   because there it is just part of an alias. */
typedef struct published_export {
    const char *plain_name;
    int argument_bytes;
    WORD ordinal, alias_ordinal;
} published_export;

/* The 31 functions take the ordinals 1 to 62, two for each and none left out. The distance from an
   ordinal to its alias differs between groups (3 for the first three functions, 9 for the next
   nine, then 10, then 9), so an alias cannot be computed by one formula. */
static const published_export published[FUNCTION_COUNT] = {
    [READ_FILE] = {"read_BMP_file", 16, 1, 4},
    [READ_HEADER] = {"read_BMP_header", 8, 2, 5},
    [SAVE] = {"save_bmp", 28, 3, 6},
    [BUFFER_SIZE] = {"bmp_buffer_size", 4, 7, 16},
    [READ_BOUNDED] = {"read_BMP_file_bounded", 20, 8, 17},
    [READ_HEADER_MEM] = {"read_BMP_header_mem", 12, 9, 18},
    [READ_FILE_MEM] = {"read_BMP_file_mem", 24, 10, 19},
    [SAVE_MEM] = {"save_bmp_mem", 36, 11, 20},
    [READ_HEADER_W] = {"read_BMP_headerW", 8, 12, 21},
    [READ_FILE_W] = {"read_BMP_fileW", 16, 13, 22},
    [READ_BOUNDED_W] = {"read_BMP_file_boundedW", 20, 14, 23},
    [SAVE_W] = {"save_bmpW", 28, 15, 24},
    [READ_IMAGE] = {"read_BMP_image", 28, 25, 35},
    [READ_IMAGE_MEM] = {"read_BMP_image_mem", 32, 26, 36},
    [SAVE_IMAGE] = {"save_BMP_image", 28, 27, 37},
    [SAVE_IMAGE_MEM] = {"save_BMP_image_mem", 36, 28, 38},
    [IMAGE_SIZE] = {"bmp_image_size", 16, 29, 39},
    [READ_IMAGE_HEADER] = {"read_BMP_image_header", 8, 30, 40},
    [READ_IMAGE_HEADER_MEM] = {"read_BMP_image_header_mem", 12, 31, 41},
    [READ_IMAGE_W] = {"read_BMP_imageW", 28, 32, 42},
    [SAVE_IMAGE_W] = {"save_BMP_imageW", 28, 33, 43},
    [READ_IMAGE_HEADER_W] = {"read_BMP_image_headerW", 8, 34, 44},
    [READ_DESCRIPTION] = {"read_BMP_description", 8, 45, 54},
    [READ_DESCRIPTION_MEM] = {"read_BMP_description_mem", 12, 46, 55},
    [SAVE_INDEXED] = {"save_BMP_indexed", 40, 47, 56},
    [SAVE_INDEXED_MEM] = {"save_BMP_indexed_mem", 48, 48, 57},
    [SAVE_IMAGE16] = {"save_BMP_image16", 32, 49, 58},
    [SAVE_IMAGE16_MEM] = {"save_BMP_image16_mem", 40, 50, 59},
    [READ_DESCRIPTION_W] = {"read_BMP_descriptionW", 8, 51, 60},
    [SAVE_INDEXED_W] = {"save_BMP_indexedW", 40, 52, 61},
    [SAVE_IMAGE16_W] = {"save_BMP_image16W", 32, 53, 62},
};

/* Builds, for instance, _read_BMP_image_header_mem@12, 29 characters; the callers pass buffers of
   64. */
static void decorated_name(const published_export *entry, char *name, size_t capacity) {
    snprintf(name, capacity, "_%s@%d", entry->plain_name, entry->argument_bytes);
}

/* One complete set of typed pointers into the DLL. main fills one set through the decorated names
   and one through the plain names, and passes either to the same checks. how_found starts the
   message of a check, telling which set was in use when it failed. Functions with equal signatures
   share a type, as save and save_image do. */
typedef struct entry_points {
    const char *how_found;
    read_header_fn read_header;
    read_file_fn read_file;
    save_fn save;
    buffer_size_fn buffer_size;
    read_bounded_fn read_bounded;
    read_header_mem_fn read_header_mem;
    read_file_mem_fn read_file_mem;
    save_mem_fn save_mem;
    read_header_w_fn read_header_w;
    read_file_w_fn read_file_w;
    read_bounded_w_fn read_bounded_w;
    save_w_fn save_w;
    read_image_fn read_image;
    read_image_mem_fn read_image_mem;
    save_fn save_image;
    save_mem_fn save_image_mem;
    image_size_fn image_size;
    read_header_fn read_image_header;
    read_header_mem_fn read_image_header_mem;
    read_image_w_fn read_image_w;
    save_w_fn save_image_w;
    read_header_w_fn read_image_header_w;
    read_description_fn read_description;
    read_description_mem_fn read_description_mem;
    save_indexed_fn save_indexed;
    save_indexed_mem_fn save_indexed_mem;
    save_image16_fn save_image16;
    save_image16_mem_fn save_image16_mem;
    read_description_w_fn read_description_w;
    save_indexed_w_fn save_indexed_w;
    save_image16_w_fn save_image16_w;
} entry_points;

/* Compared with the captured output by strcmp, so the spaces, both full stops and the line end all
   count. */
static const char open_failed_message[] = "ERROR: CreateFile () failed..\n";

/* Changed by check alone and without a lock, so check must be called from the main thread. The
   reader threads count their failures in their own job instead, and main derives the exit code
   from failed_checks. */
static int passed_checks, failed_checks;
/* Set once by make_scratch_folder, before any path is built from it. */
static char scratch_folder[MAX_PATH];

/* Records one result and goes on after a failure, so one run reports as much as it can. It writes
   to standard output and therefore has to stay outside a begin_capture and end_capture pair, or
   its line would land in the captured text. */
static void check(int condition, const char *what) {
    if (condition) {
        ++passed_checks;
        printf("ok    %s\n", what);
    } else {
        ++failed_checks;
        printf("FAIL  %s\n", what);
    }
    /* Flushed line by line, so that the results so far are visible even if a later call into the
       DLL ends the process. */
    fflush(stdout);
}

/* Takes the code as a value, because formatting and printing may themselves change the thread's
   last error. Both numbers go into the line, so a failure shows what came instead. */
static void check_code(DWORD actual, DWORD expected, const char *what) {
    char line[256];
    snprintf(line, sizeof line, "%s (last error %lu, expected %lu)", what, (unsigned long)actual,
             (unsigned long)expected);
    check(actual == expected, line);
}

/* ---- scratch files ---------------------------------------------------- */

static void scratch_path(const char *name, char *path) {
    /* `path` must have room for MAX_PATH characters; a longer result is cut short. `name` may also
       be a search pattern or lead into a subfolder, as in "no-such-folder\\image.bmp". */
    snprintf(path, MAX_PATH, "%s\\%s", scratch_folder, name);
}

/* The process number in the name keeps two runs at the same time out of each other's files. A
   folder that already exists is accepted, since Windows reuses process numbers and an earlier run
   may have left one. */
static int make_scratch_folder(void) {
    char temp[MAX_PATH];
    if (GetTempPathA(sizeof temp, temp) == 0)
        return 0;
    /* No separator before the name: GetTempPathA returns a path that ends in a backslash. */
    snprintf(scratch_folder, sizeof scratch_folder, "%stavbmp-host-%lu", temp,
             (unsigned long)GetCurrentProcessId());
    return CreateDirectoryA(scratch_folder, NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

/* Deletes the files first, because RemoveDirectoryA succeeds on an empty folder alone. The search
   goes through the ANSI interface, so a file whose name the code page cannot express is not
   deleted here; the checks that create such files remove them themselves through DeleteFileW. */
static void remove_scratch_folder(void) {
    char pattern[MAX_PATH], path[MAX_PATH];
    WIN32_FIND_DATAA found;
    scratch_path("*", pattern);
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            /* Skips the entries "." and "..", which the search returns as directories. */
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                scratch_path(found.cFileName, path);
                DeleteFileA(path);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(scratch_folder);
}

/* Returns the number of bytes read, or -1 when the file does not open. A file longer than
   `capacity` gives just `capacity` bytes, so buffers are chosen larger than the file expected. No
   terminator is added; end_capture adds its own. */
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
    /* Both results count: fwrite may leave bytes in the buffer that reach the disk in fclose. The
       file is closed even after a short write. */
    int written = fwrite(content, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

/* ---- standard output, captured through a file ------------------------- */
/* The DLL prints through the same C runtime (msvcrt) as this program, so
 * pointing descriptor 1 at a file catches its messages. */

static int saved_stdout = -1;
/* Shared by begin_capture, which creates the file, and end_capture, which reads it back. */
static char capture_path[MAX_PATH];

/* Sends descriptor 1 to a file until end_capture. The pair must not be nested, since saved_stdout
   holds one descriptor and a second begin would lose the console's. Between the two calls the
   checks store statuses and last-error codes in variables and report them afterwards. */
static void begin_capture(void) {
    /* Empties the buffer first, or earlier result lines still in it would be written to the
       capture file. */
    fflush(stdout);
    scratch_path("stdout.txt", capture_path);
    /* Binary mode keeps a line end as the single byte the DLL printed. The file is read back in
       binary too, so the text can be compared exactly. Truncating drops the text of the previous
       capture. */
    int file = _open(capture_path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    saved_stdout = _dup(1);
    _dup2(file, 1);
    /* Descriptor 1 now refers to the same open file, so this one is no longer needed. */
    _close(file);
}

/* Returns the captured text, terminated, in `text`, reading at most capacity - 1 bytes to leave
   room for the terminator. If the file cannot be read the text is empty. Its file calls can change
   the last error, so callers fetch that code before they come here. */
static void end_capture(char *text, long capacity) {
    /* Must come before descriptor 1 is restored: what the DLL printed may still sit in the shared
       C runtime's buffer and would otherwise go to the console. */
    fflush(stdout);
    _dup2(saved_stdout, 1);
    _close(saved_stdout);
    long size = read_whole_file(capture_path, text, capacity - 1);
    text[size < 0 ? 0 : size] = '\0';
}

/* ---- images ----------------------------------------------------------- */

enum { WIDTH = 37, HEIGHT = 11 };

/* Bytes in a tight row handed to the savers. At the width of 37 that is 5 bytes at depth 1, 37 at
   depth 8 and 111 at depth 24. The width is a multiple of neither 8 nor 4, so the last byte of a
   mono row is partly used and the file rows need padding. */
static int32_t caller_stride(int depth, int32_t width) {
    return depth == 1 ? (width + 7) / 8 : depth == 8 ? width : 3 * width;
}

/* Bytes in a row as the classic loaders return it. Depth 8 arrives as three bytes a pixel like
   depth 24, padded to a multiple of four: 3 * 37 = 111 becomes 4 * (114 / 4) = 112. Mono rows stay
   packed, without padding. */
static int32_t loaded_stride(int depth, int32_t width) {
    return depth == 1 ? (width + 7) / 8 : 4 * ((3 * width + 3) / 4);
}

/* Fills the tight rows with a pattern that steps by 29 and wraps at 256. As 29 is odd, a value
   comes back only after 256 bytes, so a row loaded from the wrong place or shifted by a byte does
   not match. Adding the depth makes the images of different depths differ. */
static void make_image(int depth, int32_t width, int32_t height, uint8_t *pixels) {
    int32_t stride = caller_stride(depth, width);
    for (int32_t k = 0; k < stride * height; ++k)
        pixels[k] = (uint8_t)(k * 29 + depth);
}

/* The loaded buffer holds what was saved: bits at depth 1, each grey level
 * three times at depth 8, the same blue, green, red at depth 24. */
static int pixels_match(int depth, int32_t width, int32_t height, const uint8_t *saved,
                        const uint8_t *loaded) {
    /* The two buffers have different strides: at depth 24 a saved row takes 111 bytes and a loaded
       one 112. The padding byte is not compared. */
    int32_t in_stride = caller_stride(depth, width), out_stride = loaded_stride(depth, width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = saved + y * in_stride;
        const uint8_t *out = loaded + y * out_stride;
        for (int32_t x = 0; x < width; ++x) {
            if (depth == 1) {
                /* The leftmost pixel is the top bit of its byte. Comparing bit by bit leaves out
                   the 3 spare bits of a row's fifth byte, as 37 pixels fill 4 bytes and 5 bits. */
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
    /* Looks one name up and reports it as a check of its own, so a missing export is named in the
       output. The null pointer is still returned, and find_entry_points turns it into an
       incomplete set. */
    FARPROC entry = GetProcAddress(dll, name);
    char line[128];
    snprintf(line, sizeof line, "GetProcAddress finds %s", name);
    check(entry != NULL, line);
    return entry;
}

/* Every function of the table under its two names and at its two ordinals,
 * and no two functions at one address. */
static void check_published_table(HMODULE dll) {
    /* Kept for the comparison of addresses after the loop. A function that is missing leaves a
       null pointer here; two missing ones then also fail the check for distinct addresses. */
    FARPROC functions[FUNCTION_COUNT];
    for (int k = 0; k < FUNCTION_COUNT; ++k) {
        const published_export *entry = &published[k];
        char decorated[64], line[192];
        decorated_name(entry, decorated, sizeof decorated);
        FARPROC plain = GetProcAddress(dll, entry->plain_name);
        functions[k] = plain;
        snprintf(line, sizeof line, "%s, %s, ordinals %u and %u are one function",
                 entry->plain_name, decorated, entry->ordinal, entry->alias_ordinal);
        /* The test for null comes first because lookups that all fail would otherwise agree with
           one another. MAKEINTRESOURCEA packs the ordinal into the pointer argument, which is how
           GetProcAddress tells a number from a name. */
        check(plain != NULL && GetProcAddress(dll, decorated) == plain &&
                  GetProcAddress(dll, MAKEINTRESOURCEA(entry->ordinal)) == plain &&
                  GetProcAddress(dll, MAKEINTRESOURCEA(entry->alias_ordinal)) == plain,
              line);
    }
    /* Compares each pair once, 31 * 30 / 2 = 465 of them. A .def line that binds a name and its
       ordinals to the wrong function would pass the loop above, as they agree with one another,
       but gives a duplicate address here if that function is exported as well. */
    int distinct = 1;
    for (int k = 0; k < FUNCTION_COUNT; ++k)
        for (int other = k + 1; other < FUNCTION_COUNT; ++other)
            distinct = distinct && functions[k] != functions[other];
    char line[64];
    snprintf(line, sizeof line, "the %d functions are %d addresses", FUNCTION_COUNT,
             FUNCTION_COUNT);
    check(distinct, line);
    /* Two probes: the name DllMain, and ordinal 2 * 31 + 1 = 63, the first one after the table. */
    check(GetProcAddress(dll, "DllMain") == NULL &&
              GetProcAddress(dll, MAKEINTRESOURCEA(2 * FUNCTION_COUNT + 1)) == NULL,
          "nothing else is exported");
}

/* Saves, queries and loads one image through the classic file functions. The three statuses and
   all the values go into a single check, so a failure says which set of names and which depth, but
   not which step. */
static void round_trip(const entry_points *api, int depth) {
    /* Sized for the largest case: 3 bytes a pixel saved, and loaded rows of 112 bytes, which 4 *
       37 exceeds. */
    static uint8_t saved[3 * WIDTH * HEIGHT], loaded[4 * WIDTH * HEIGHT];
    char path[MAX_PATH], what[128];
    snprintf(what, sizeof what, "%s: save, header and load at depth %d", api->how_found, depth);
    scratch_path("round-trip.bmp", path);
    make_image(depth, WIDTH, HEIGHT, saved);
    /* The buffer is static and still holds the pixels of the previous call, which uses the same
       depth with the other set of names. Without this fill a load that places nothing could pass. */
    memset(loaded, 0xAA, sizeof loaded);

    bmp_info info = {0, 0, 0, 0, 0};
    int32_t width = 0, height = 0;
    bmp_status saved_status =
        api->save(path, saved, WIDTH, HEIGHT, 300, depth, caller_stride(depth, WIDTH));
    bmp_status header_status = api->read_header(path, &info);
    bmp_status load_status = api->read_file(path, loaded, &width, &height);
    /* The resolution goes in as 300 and comes back as 299. The file stores whole pixels per metre,
       11811 for 300 dots per inch, and the way back gives 299.99, which is cut. */
    check(saved_status == 0 && header_status == 0 && load_status == 0 && info.width == WIDTH &&
              info.height == HEIGHT && info.bits_per_pixel == depth && info.resolution == 299 &&
              info.height_again == HEIGHT && width == WIDTH && height == HEIGHT &&
              pixels_match(depth, WIDTH, HEIGHT, saved, loaded),
          what);
}

/* Returns 1 when the whole range still holds 0xAA, the value the checks fill their buffers with;
   an empty range counts as untouched. */
static int untouched(const uint8_t *buffer, size_t size) {
    for (size_t k = 0; k < size; ++k)
        if (buffer[k] != 0xAA)
            return 0;
    return 1;
}

/* Compares the header fields of an image saved here at 300 dots per inch. Only for WIDTH by HEIGHT
   images; rle_file compares its smaller one itself. */
static int header_is(const bmp_info *info, int depth) {
    return info->width == WIDTH && info->height == HEIGHT && info->bits_per_pixel == depth &&
           info->resolution == 299 && info->height_again == HEIGHT;
}

/* A BMP file encoded into memory holds the bytes save_bmp writes and loads
 * back from memory; the file loads through the bounded reader; both refuse a
 * buffer one byte short. */
static void memory_round_trip(const entry_points *api, int depth) {
    static uint8_t saved[3 * WIDTH * HEIGHT], loaded[4 * WIDTH * HEIGHT];
    /* Room for 54 bytes of headers, a palette of 256 entries of 4 bytes and at most 4 bytes a
       pixel, which covers the row padding too. on_disk has the same size, so a file that fits one
       fits the other. */
    static uint8_t encoded[54 + 1024 + 4 * WIDTH * HEIGHT], on_disk[sizeof encoded];
    char path[MAX_PATH], what[192], output[256];
    const int32_t stride = caller_stride(depth, WIDTH);
    make_image(depth, WIDTH, HEIGHT, saved);

    size_t size = 0;
    /* The size query: with no destination the saver must answer -4 and store the size it needs. */
    const bmp_status asked =
        api->save_mem(NULL, 0, &size, saved, WIDTH, HEIGHT, 300, depth, stride);
    /* Copied because the real save writes `size` again; the check then asks that both calls agree. */
    const size_t needed = size;
    const bmp_status encoded_status =
        api->save_mem(encoded, sizeof encoded, &size, saved, WIDTH, HEIGHT, 300, depth, stride);
    scratch_path("memory.bmp", path);
    api->save(path, saved, WIDTH, HEIGHT, 300, depth, stride);
    const long file_size = read_whole_file(path, (char *)on_disk, (long)sizeof on_disk);
    snprintf(what, sizeof what,
             "%s: save_bmp_mem asks for the size, then writes the bytes of save_bmp, at depth %d",
             api->how_found, depth);
    /* The lengths are compared before memcmp runs, so a file of another length fails without its
       bytes being looked at. */
    check(asked == -4 && encoded_status == 0 && size == needed && file_size == (long)size &&
              memcmp(encoded, on_disk, size) == 0,
          what);

    bmp_info info = {0, 0, 0, 0, 0};
    const bmp_status header_status = api->read_header_mem(encoded, size, &info);
    /* The size the host must allocate for a load, from the header alone: 5 * 11 = 55 bytes at
       depth 1 and 112 * 11 = 1232 at depths 8 and 24. */
    const size_t buffer_size = api->buffer_size(&info);
    snprintf(what, sizeof what, "%s: read_BMP_header_mem and bmp_buffer_size at depth %d",
             api->how_found, depth);
    check(header_status == 0 && header_is(&info, depth) &&
              buffer_size == (size_t)loaded_stride(depth, WIDTH) * HEIGHT,
          what);

    int32_t width = 0, height = 0;
    memset(loaded, 0xAA, sizeof loaded);
    /* The capacity is understated by one byte while the real array is larger. A loader that
       ignored the capacity would therefore write inside `loaded`, where untouched notices it. The
       width and height are still stored, so a caller can allocate and try again. */
    const bmp_status short_memory =
        api->read_file_mem(encoded, size, loaded, buffer_size - 1, &width, &height);
    snprintf(what, sizeof what,
             "%s: read_BMP_file_mem one byte short returns -4, stores the size, places nothing",
             api->how_found);
    check(short_memory == -4 && width == WIDTH && height == HEIGHT &&
              untouched(loaded, sizeof loaded),
          what);
    snprintf(what, sizeof what, "%s: read_BMP_file_mem loads every pixel at depth %d",
             api->how_found, depth);
    check(api->read_file_mem(encoded, size, loaded, buffer_size, &width, &height) == 0 &&
              pixels_match(depth, WIDTH, HEIGHT, saved, loaded),
          what);

    /* Cleared because the calls above have set both; otherwise the check below could pass on their
       values. */
    width = height = 0;
    memset(loaded, 0xAA, sizeof loaded);
    /* Captured to show that a short buffer is reported by the status alone, with no message. */
    begin_capture();
    const bmp_status short_file = api->read_bounded(path, loaded, buffer_size - 1, &width, &height);
    end_capture(output, sizeof output);
    snprintf(what, sizeof what,
             "%s: read_BMP_file_bounded one byte short returns -4, places and prints nothing",
             api->how_found);
    check(short_file == -4 && width == WIDTH && height == HEIGHT &&
              untouched(loaded, sizeof loaded) && output[0] == '\0',
          what);
    snprintf(what, sizeof what, "%s: read_BMP_file_bounded loads every pixel at depth %d",
             api->how_found, depth);
    check(api->read_bounded(path, loaded, buffer_size, &width, &height) == 0 &&
              pixels_match(depth, WIDTH, HEIGHT, saved, loaded),
          what);
}

/* `name` in the scratch folder, in UTF-16; 0 (and a failed check) when the
 * path does not fit. */
static int wide_scratch_path(const wchar_t *name, wchar_t *path) {
    /* With a length of -1 the terminator is converted and counted too. A folder of 30 characters
       gives 31, and a name of 12 then needs 31 + 1 + 12 = 44: the two names, the backslash and the
       terminator. Path and name must fit together before anything is appended. */
    const int folder_length = MultiByteToWideChar(CP_ACP, 0, scratch_folder, -1, path, MAX_PATH);
    if (folder_length == 0 || (size_t)folder_length + 1 + wcslen(name) > MAX_PATH) {
        check(0, "the scratch folder's name converts to UTF-16");
        return 0;
    }
    wcscat(path, L"\\");
    wcscat(path, name);
    return 1;
}

/* The UTF-16 entry points with a name in Greek and Chinese, which no ANSI
 * code page holds whole. */
static void wide_name_round_trip(const entry_points *api) {
    /* One image goes through four UTF-16 functions. Each result is taken straight after its call,
       since the next load uses the same buffer. */
    static uint8_t saved[3 * WIDTH * HEIGHT], loaded[4 * WIDTH * HEIGHT];
    wchar_t path[MAX_PATH];
    char what[160];
    if (!wide_scratch_path(L"\u03b5\u03b9\u03ba\u03cc\u03bd\u03b1_\u56fe\u50cf.bmp", path))
        return;
    make_image(24, WIDTH, HEIGHT, saved);
    memset(loaded, 0xAA, sizeof loaded);
    const size_t buffer_size = (size_t)loaded_stride(24, WIDTH) * HEIGHT;

    bmp_info info = {0, 0, 0, 0, 0};
    int32_t width = 0, height = 0, short_width = 0, short_height = 0;
    const bmp_status saved_status = api->save_w(path, saved, WIDTH, HEIGHT, 300, 24, 3 * WIDTH);
    const bmp_status header_status = api->read_header_w(path, &info);
    /* The short call has its own width and height, so the values it must store despite -4 are not
       hidden by those of the full load. */
    const bmp_status short_status =
        api->read_bounded_w(path, loaded, buffer_size - 1, &short_width, &short_height);
    const int short_untouched = untouched(loaded, sizeof loaded);
    const bmp_status bounded_status =
        api->read_bounded_w(path, loaded, buffer_size, &width, &height);
    const int bounded_match = pixels_match(24, WIDTH, HEIGHT, saved, loaded);
    /* Filled again, or the pixels of the bounded load would make the next one look right. */
    memset(loaded, 0xAA, sizeof loaded);
    const bmp_status load_status = api->read_file_w(path, loaded, &width, &height);
    snprintf(what, sizeof what,
             "%s: save_bmpW, read_BMP_headerW, read_BMP_file_boundedW (-4 one byte short) "
             "and read_BMP_fileW with a Greek and Chinese name",
             api->how_found);
    check(saved_status == 0 && header_status == 0 && header_is(&info, 24) && short_status == -4 &&
              short_width == WIDTH && short_height == HEIGHT && short_untouched &&
              bounded_status == 0 && bounded_match && load_status == 0 && width == WIDTH &&
              height == HEIGHT && pixels_match(24, WIDTH, HEIGHT, saved, loaded),
          what);
    snprintf(what, sizeof what, "%s: the file exists under that name", api->how_found);
    /* The deletion is both check and clean-up: it succeeds only if the file carries exactly this
       name, and remove_scratch_folder could not delete it through the ANSI functions, which would
       keep the folder from being removed. */
    check(DeleteFileW(path) != 0, what);
}

/* ---- the converting reader and saver ---------------------------------- */

typedef struct layout_case {
    /* Describes a pixel layout of the converting functions. pixel_bytes is the size of a pixel in
       the caller's memory and file_depth the bits per pixel of the file; they need not match, as
       an RGB image of 3 bytes a pixel can come from a 16-bit file. The name is used in messages. */
    const char *name;
    int32_t layout, pixel_bytes, file_depth;
} layout_case;

static const layout_case layouts[] = {
    {"GRAY", BMP_LAYOUT_GRAY, 1, 8},
    {"RGB", BMP_LAYOUT_RGB, 3, 24},
    {"BGRA", BMP_LAYOUT_BGRA, 4, 32},
};

/* Loads use a stride longer than a row's pixels, so that bytes lie between rows. */
enum { ROW_GAP = 5 };

/* The loaded rows hold the saved tight rows, and the bytes between them are untouched. */
static int rows_match(const layout_case *c, int32_t stride, const uint8_t *saved,
                      const uint8_t *loaded) {
    /* `saved` is tight while `loaded` uses the stride. For RGB that is 111 bytes against 116. */
    const int32_t row_bytes = c->pixel_bytes * WIDTH;
    for (int32_t y = 0; y < HEIGHT; ++y) {
        if (memcmp(saved + y * row_bytes, loaded + y * stride, (size_t)row_bytes) != 0)
            return 0;
        /* The last row has no gap of its own: the image ends with its last pixel. What lies after
           it is checked by the callers, from image_size on. */
        if (y + 1 < HEIGHT && !untouched(loaded + y * stride + row_bytes, stride - row_bytes))
            return 0;
    }
    return 1;
}

/* save_BMP_image and save_BMP_image_mem write the same file; the header
 * queries describe it; read_BMP_image and read_BMP_image_mem answer the size
 * query, refuse a buffer one byte short and give back every byte saved. */
static void converting_round_trip(const entry_points *api, const layout_case *c) {
    /* The longest stride is 4 * 37 + 5 = 153, so `loaded` has 153 * 11 + 16 = 1699 bytes. The BGRA
       image ends at 10 * 153 + 148 = 1678, which leaves 21 bytes to show a write past the end. */
    static uint8_t saved[4 * WIDTH * HEIGHT], loaded[(4 * WIDTH + ROW_GAP) * HEIGHT + 16];
    static uint8_t encoded[122 + 4 * WIDTH * HEIGHT + 1024], on_disk[sizeof encoded];
    char path[MAX_PATH], what[192];
    /* Used for loading. The savers below get a stride of 0 instead, with the tight rows that
       `saved` holds. */
    const int32_t stride = c->pixel_bytes * WIDTH + ROW_GAP;
    for (int32_t k = 0; k < c->pixel_bytes * WIDTH * HEIGHT; ++k)
        saved[k] = (uint8_t)(k * 29 + c->layout);
    scratch_path("converted.bmp", path);

    size_t size = 0;
    const bmp_status saved_status = api->save_image(path, saved, WIDTH, HEIGHT, 300, c->layout, 0);
    const bmp_status asked =
        api->save_image_mem(NULL, 0, &size, saved, WIDTH, HEIGHT, 300, c->layout, 0);
    /* Kept apart from `size`, which the second call stores again. */
    const size_t needed = size;
    const bmp_status encoded_status = api->save_image_mem(encoded, sizeof encoded, &size, saved,
                                                          WIDTH, HEIGHT, 300, c->layout, 0);
    const long file_size = read_whole_file(path, (char *)on_disk, (long)sizeof on_disk);
    snprintf(what, sizeof what,
             "%s: save_BMP_image and save_BMP_image_mem (asked for the size first) write the "
             "same file from %s",
             api->how_found, c->name);
    check(saved_status == 0 && asked == -4 && encoded_status == 0 && size == needed &&
              file_size == (long)size && memcmp(encoded, on_disk, size) == 0,
          what);

    bmp_info from_file = {0, 0, 0, 0, 0}, from_memory = {0, 0, 0, 0, 0};
    const bmp_status file_header = api->read_image_header(path, &from_file);
    const bmp_status memory_header = api->read_image_header_mem(encoded, size, &from_memory);
    /* The last row counts without its gap. For GRAY the stride is 42 and the size 10 * 42 + 37 =
       457; for RGB it is 10 * 116 + 111 = 1271. */
    const size_t image_size = api->image_size(WIDTH, HEIGHT, c->layout, stride);
    snprintf(what, sizeof what,
             "%s: read_BMP_image_header and _mem describe the %d-bit file; bmp_image_size",
             api->how_found, (int)c->file_depth);
    check(file_header == 0 && memory_header == 0 && header_is(&from_file, c->file_depth) &&
              header_is(&from_memory, c->file_depth) &&
              image_size == (size_t)(HEIGHT - 1) * stride + (size_t)(c->pixel_bytes * WIDTH),
          what);

    int32_t asked_width = 0, asked_height = 0, width = 0, height = 0;
    memset(loaded, 0xAA, sizeof loaded);
    /* The size query of the reader: no buffer and capacity 0. It has its own width and height, so
       the check sees that this call stored them and not the one after it. */
    const bmp_status query =
        api->read_image(path, NULL, 0, &asked_width, &asked_height, c->layout, stride);
    const bmp_status short_status =
        api->read_image(path, loaded, image_size - 1, &width, &height, c->layout, stride);
    snprintf(what, sizeof what,
             "%s: read_BMP_image asked for the size, or one byte short, returns -4 and the "
             "cells, places nothing",
             api->how_found);
    check(query == -4 && asked_width == WIDTH && asked_height == HEIGHT && short_status == -4 &&
              width == WIDTH && height == HEIGHT && untouched(loaded, sizeof loaded),
          what);

    /* The same load from the file and from memory. The cells are cleared and the buffer refilled
       on each pass, so the second reader cannot pass on what the first one left. */
    for (int memory = 0; memory <= 1; ++memory) {
        width = height = 0;
        memset(loaded, 0xAA, sizeof loaded);
        const bmp_status status =
            memory ? api->read_image_mem(encoded, size, loaded, image_size, &width, &height,
                                         c->layout, stride)
                   : api->read_image(path, loaded, image_size, &width, &height, c->layout, stride);
        snprintf(what, sizeof what,
                 "%s: %s gives back every byte in %s and writes nothing between or after the rows",
                 api->how_found, memory ? "read_BMP_image_mem" : "read_BMP_image", c->name);
        check(status == 0 && width == WIDTH && height == HEIGHT &&
                  rows_match(c, stride, saved, loaded) &&
                  untouched(loaded + image_size, sizeof loaded - image_size),
              what);
    }
}

/* An RLE8 file of 5 x 3 pixels and four colours, which read_BMP_header
 * refuses. Rows bottom first: a run of five; an absolute run of three and a
 * run of two; a run of two and the end of the bitmap, which leaves the rest
 * of the top row undefined. Stamped with 11811 pixels per metre (299 dpi). */
enum { RLE_WIDTH = 5, RLE_HEIGHT = 3, RLE_OFFSET = 14 + 40 + 16 };
/* In the order the file stores them: blue, green, red and a reserved byte. */
static const uint8_t rle_palette[4][4] = {
    {10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {100, 110, 120, 0}};
/* Read in pairs: 5 1 is five pixels of entry 1; 0 0 ends the line; 0 3 starts an absolute run of
   the entries 2 1 2, and a 0 pads it to an even length; 2 3 is two of entry 3; 0 0 ends the line;
   2 2 is two of entry 2; 0 1 ends the bitmap. That is 18 bytes. */
static const uint8_t rle_codes[] = {5, 1, 0, 0, 0, 3, 2, 1, 2, 0, 2, 3, 0, 0, 2, 2, 0, 1};
/* The palette entry of each decoded pixel, top row first; -1 where undefined. */
static const int rle_entries[RLE_HEIGHT][RLE_WIDTH] = {
    {2, 2, -1, -1, -1}, {2, 1, 2, 3, 3}, {1, 1, 1, 1, 1}};

/* Stores the low byte first whatever the machine's own order: 11811 is 0x2E23, so four bytes read
   23 2E 00 00. */
static void put_le(uint8_t *at, uint32_t value, int byte_count) {
    for (int k = 0; k < byte_count; ++k)
        at[k] = (uint8_t)(value >> (8 * k));
}

/* Writes the file into `file`, which must hold RLE_OFFSET + 18 = 88 bytes, and returns that
   length. The fields sit at fixed offsets: a 14-byte file header, a 40-byte info header from 14
   on, the palette at 54 and the codes at 70. */
static size_t make_rle8_file(uint8_t *file) {
    const uint32_t size = RLE_OFFSET + sizeof rle_codes;
    /* Clears the headers and the palette, so the fields not set below are 0. */
    memset(file, 0, RLE_OFFSET);
    file[0] = 'B';
    file[1] = 'M';
    put_le(file + 2, size, 4);
    put_le(file + 10, RLE_OFFSET, 4);
    put_le(file + 14, 40, 4);
    put_le(file + 18, RLE_WIDTH, 4);
    put_le(file + 22, RLE_HEIGHT, 4);
    put_le(file + 26, 1, 2);                /* planes */
    put_le(file + 28, 8, 2);                /* bits per pixel */
    put_le(file + 30, 1, 4);                /* BI_RLE8 */
    put_le(file + 34, sizeof rle_codes, 4); /* the compressed size */
    put_le(file + 38, 11811, 4);            /* pixels per metre, both ways */
    put_le(file + 42, 11811, 4);
    put_le(file + 46, 4, 4); /* palette entries */
    memcpy(file + 54, rle_palette, sizeof rle_palette);
    memcpy(file + RLE_OFFSET, rle_codes, sizeof rle_codes);
    return size;
}

/* Each decoded BGRA pixel is its palette colour, opaque, or zero bytes where undefined. */
static int rle_pixels_match(const uint8_t *loaded) {
    for (int y = 0; y < RLE_HEIGHT; ++y) {
        for (int x = 0; x < RLE_WIDTH; ++x) {
            const int entry = rle_entries[y][x];
            /* Rows of 5 * 4 = 20 bytes with no gap, which is how rle_file loads them with a stride
               of 0. */
            const uint8_t *pixel = loaded + 4 * (y * RLE_WIDTH + x);
            uint8_t expected[4] = {0, 0, 0, 0};
            if (entry >= 0) {
                /* The palette and BGRA share the order blue, green, red, so three bytes are copied
                   as they are. The reserved fourth byte is 0 in the file, and a decoded pixel must
                   have 255 there. That also tells a decoded pixel from a skipped one. */
                memcpy(expected, rle_palette[entry], 3);
                expected[3] = 255;
            }
            if (memcmp(pixel, expected, 4) != 0)
                return 0;
        }
    }
    return 1;
}

static void rle_file(const entry_points *api) {
    /* The image takes 60 bytes; the 8 after it must stay untouched. */
    static uint8_t file[RLE_OFFSET + sizeof rle_codes], loaded[4 * RLE_WIDTH * RLE_HEIGHT + 8];
    const size_t size = make_rle8_file(file);
    char path[MAX_PATH], what[192];
    scratch_path("rle8.bmp", path);
    /* The same bytes are on disk and in memory, so the answers of the file and memory queries can
       be compared with each other. */
    write_whole_file(path, (const char *)file, size);

    bmp_info classic = {0, 0, 0, 0, 0}, from_file = {0, 0, 0, 0, 0}, from_memory = {0, 0, 0, 0, 0};
    const bmp_status classic_status = api->read_header(path, &classic);
    const bmp_status file_header = api->read_image_header(path, &from_file);
    const bmp_status memory_header = api->read_image_header_mem(file, size, &from_memory);
    snprintf(what, sizeof what,
             "%s: read_BMP_header refuses an RLE8 file, read_BMP_image_header and _mem describe it",
             api->how_found);
    /* The classic query must answer -3, while the converting one accepts the same file. Both
       structs of the converting queries start as zeros, and the file's values are checked field by
       field before the memory query is held against them. */
    check(classic_status == -3 && file_header == 0 && memory_header == 0 &&
              from_file.width == RLE_WIDTH && from_file.height == RLE_HEIGHT &&
              from_file.bits_per_pixel == 8 && from_file.resolution == 299 &&
              from_file.height_again == RLE_HEIGHT &&
              memcmp(&from_file, &from_memory, sizeof from_file) == 0,
          what);

    int32_t width = 0, height = 0;
    /* 0xAA differs from the zero bytes expected for skipped pixels, so the check proves that the
       reader writes those zeros itself. */
    memset(loaded, 0xAA, sizeof loaded);
    const size_t image_size = 4 * RLE_WIDTH * RLE_HEIGHT;
    const bmp_status status =
        api->read_image(path, loaded, image_size, &width, &height, BMP_LAYOUT_BGRA, 0);
    snprintf(what, sizeof what,
             "%s: read_BMP_image decodes it into BGRA, the pixels it skips zero bytes",
             api->how_found);
    check(status == 0 && width == RLE_WIDTH && height == RLE_HEIGHT && rle_pixels_match(loaded) &&
              untouched(loaded + image_size, sizeof loaded - image_size),
          what);
}

/* ---- the description and the palette and 16-bit savers --------------- */

static long read_whole_wide_file(const wchar_t *path, uint8_t *content, long capacity) {
    /* Same rules as read_whole_file, but opened through the UTF-16 name, since fopen could not
       express it. */
    FILE *file = _wfopen(path, L"rb");
    if (file == NULL)
        return -1;
    long size = (long)fread(content, 1, (size_t)capacity, file);
    fclose(file);
    return size;
}

/* Room for the headers, a whole palette and 4 bytes a pixel: more than any
 * file of these checks takes. */
enum { SAVED_CAPACITY = 14 + 40 + 1024 + 4 * WIDTH * HEIGHT };

/* One image saved by one of the savers of palette or 16-bit files through
 * each of its forms: into memory (asked for the size first), under an ASCII
 * name and under a name in Greek and Chinese. */
typedef struct saved_file {
    /* `needed` is the size the query stored and `size` the one the real save stored. The struct is
       filled between begin_saved_file and check_saved_file and is too large for comfort on the
       stack, so both callers keep it static. */
    const char *saver;
    bmp_status asked, encoded_status, file_status, wide_status;
    size_t needed, size;
    uint8_t encoded[SAVED_CAPACITY];
    char path[MAX_PATH];
    wchar_t wide_path[MAX_PATH];
} saved_file;

static int begin_saved_file(saved_file *saved, const char *saver) {
    /* Clears what the previous use of the static struct left, its encoded bytes and statuses among
       them. Returns 0 when the wide path does not fit; wide_scratch_path has then reported it, and
       the caller stops. */
    memset(saved, 0, sizeof *saved);
    saved->saver = saver;
    /* 12345 is more than SAVED_CAPACITY (2706) and so more than the reading functions can return.
       If a saver leaves its size unset, the lengths differ and the check fails. */
    saved->needed = saved->size = 12345;
    scratch_path("saved.bmp", saved->path);
    return wide_scratch_path(L"\u03c0\u03b1\u03bb\u03ad\u03c4\u03b1_\u8c03\u8272\u677f.bmp",
                             saved->wide_path);
}

/* A description as it is filled for a file of 37 x 11 pixels saved at 300
 * dots per inch, bottom row first, with a 40-byte header; the rest 0. */
static void expect_description(bmp_description *expected, int32_t bits_per_pixel,
                               int32_t compression) {
    /* The description is compared with memcmp, so everything counts: the unused palette entries
       and masks must be 0 here, as they must be in the filled struct. The callers add the palette
       or the masks afterwards. */
    memset(expected, 0, sizeof *expected);
    expected->size = (int32_t)sizeof *expected;
    expected->width = WIDTH;
    expected->height = HEIGHT;
    expected->bits_per_pixel = bits_per_pixel;
    expected->compression = compression;
    expected->info_header_size = 40;
    /* 300 dots per inch as whole pixels per metre: 300 * 10000 / 254 = 11811.02, cut. */
    expected->x_pixels_per_metre = expected->y_pixels_per_metre = 11811;
}

/* The three forms wrote the same bytes; read_BMP_description, its memory and
 * its UTF-16 forms give `expected`; read_BMP_image, its memory and its UTF-16
 * forms give `expected_rows` (tight) back in the layout of `c`, at a stride
 * with bytes between the rows, and write nothing between or after them. */
static void check_saved_file(const entry_points *api, const saved_file *saved,
                             const bmp_description *expected, const layout_case *c,
                             const uint8_t *expected_rows) {
    /* Runs after all four save calls, as it compares their results with one another. The file
       under the wide name is read by the third describer and the third reader and is deleted at
       the very end. */
    static uint8_t on_disk[SAVED_CAPACITY], under_wide_name[SAVED_CAPACITY];
    static uint8_t loaded[(4 * WIDTH + ROW_GAP) * HEIGHT + 16];
    char what[224];
    const long file_size = read_whole_file(saved->path, (char *)on_disk, (long)sizeof on_disk);
    const long wide_size =
        read_whole_wide_file(saved->wide_path, under_wide_name, (long)sizeof under_wide_name);
    snprintf(what, sizeof what,
             "%s: %s, _mem (asked for the size first) and W write the same %s file", api->how_found,
             saved->saver, c->name);
    /* The order matters: memcmp runs over saved->size bytes, which is known to lie within the
       buffers only once it has been found equal to the length of a file read into one of them. */
    check(saved->asked == -4 && saved->encoded_status == 0 && saved->file_status == 0 &&
              saved->wide_status == 0 && saved->needed == saved->size &&
              file_size == (long)saved->size && wide_size == (long)saved->size &&
              memcmp(saved->encoded, on_disk, saved->size) == 0 &&
              memcmp(saved->encoded, under_wide_name, saved->size) == 0,
          what);

    for (int form = 0; form < 3; ++form) {
        static const char *const describers[3] = {
            "read_BMP_description", "read_BMP_description_mem", "read_BMP_descriptionW"};
        bmp_description described;
        /* Filled with 0xAA so that a field the describer leaves out differs from the expected
           zeros. `size` must then be set, because the describers check it before they write. */
        memset(&described, 0xAA, sizeof described);
        described.size = (int32_t)sizeof described;
        const bmp_status status =
            form == 0   ? api->read_description(saved->path, &described)
            : form == 1 ? api->read_description_mem(saved->encoded, saved->size, &described)
                        : api->read_description_w(saved->wide_path, &described);
        snprintf(what, sizeof what, "%s: %s gives every field of the file %s wrote", api->how_found,
                 describers[form], saved->saver);
        check(status == 0 && memcmp(&described, expected, sizeof described) == 0, what);
    }

    const int32_t stride = c->pixel_bytes * WIDTH + ROW_GAP;
    /* The capacity passed to the readers comes from the DLL itself, so the check below also
       compares it with the formula. */
    const size_t image_size = api->image_size(WIDTH, HEIGHT, c->layout, stride);
    for (int form = 0; form < 3; ++form) {
        static const char *const readers[3] = {"read_BMP_image", "read_BMP_image_mem",
                                               "read_BMP_imageW"};
        int32_t width = 0, height = 0;
        /* Refilled for each form; the gaps between rows and the bytes after the image are judged
           by this value. */
        memset(loaded, 0xAA, sizeof loaded);
        const bmp_status status =
            form == 0 ? api->read_image(saved->path, loaded, image_size, &width, &height, c->layout,
                                        stride)
            : form == 1 ? api->read_image_mem(saved->encoded, saved->size, loaded, image_size,
                                              &width, &height, c->layout, stride)
                        : api->read_image_w(saved->wide_path, loaded, image_size, &width, &height,
                                            c->layout, stride);
        snprintf(what, sizeof what,
                 "%s: %s gives back in %s what %s saved, writes nothing between or after the rows",
                 api->how_found, readers[form], c->name, saved->saver);
        check(status == 0 && width == WIDTH && height == HEIGHT &&
                  image_size == (size_t)(HEIGHT - 1) * stride + (size_t)(c->pixel_bytes * WIDTH) &&
                  rows_match(c, stride, expected_rows, loaded) &&
                  untouched(loaded + image_size, sizeof loaded - image_size),
              what);
    }
    snprintf(what, sizeof what, "%s: the UTF-16 form of %s saved under that very name",
             api->how_found, saved->saver);
    /* The file has to go here, since the final clean-up cannot name it through the ANSI functions. */
    check(DeleteFileW(saved->wide_path) != 0, what);
}

/* Five of the 256 entries depth 8 holds; the reserved bytes are written as 0. */
enum { SHORT_PALETTE_ENTRIES = 5 };
/* The 0x77 in the reserved byte is a marker: the expected description keeps 0 there, so a saver
   that copied all four bytes would fail. */
static const uint8_t short_palette[SHORT_PALETTE_ENTRIES][4] = {{10, 20, 30, 0x77},
                                                                {40, 50, 60, 0x77},
                                                                {70, 80, 90, 0x77},
                                                                {100, 110, 120, 0x77},
                                                                {130, 140, 150, 0x77}};
/* Indices come back one byte a pixel, without going through the palette, so they can be compared
   with what was saved. */
static const layout_case index_layout = {"INDEX", BMP_LAYOUT_INDEX, 1, 8};

/* save_BMP_indexed and its forms, run-length coded (RLE8) with a short
 * palette, read back as indices and described. */
static void indexed_round_trip(const entry_points *api) {
    /* In the first row x / 6 gives six pixels each of 0, 1 and 2. From x = 18 on, 3 * x modulo 5
       gives 4, 2, 0, 3, 1 and so on, with no two neighbours equal. Adding y shifts the entries
       from row to row. The remainder by 5 keeps each index inside the palette. */
    static uint8_t indices[WIDTH * HEIGHT];
    static saved_file saved;
    if (!begin_saved_file(&saved, "save_BMP_indexed"))
        return;
    /* Runs on the left, a new index at every pixel on the right: encoded
     * runs and absolute runs. */
    for (int32_t y = 0; y < HEIGHT; ++y)
        for (int32_t x = 0; x < WIDTH; ++x)
            indices[y * WIDTH + x] =
                (uint8_t)((x < WIDTH / 2 ? x / 6 + y : 3 * x + y) % SHORT_PALETTE_ENTRIES);
    const uint8_t *palette = &short_palette[0][0];
    /* First the size query, then the save into memory, then the two files. Stride 0 goes with the
       tight index rows, and 8 is the number of bits an index takes in the file. */
    saved.asked = api->save_indexed_mem(NULL, 0, &saved.needed, indices, WIDTH, HEIGHT, 300, 0,
                                        palette, SHORT_PALETTE_ENTRIES, 8, BMP_COMPRESSION_RLE);
    saved.encoded_status = api->save_indexed_mem(saved.encoded, sizeof saved.encoded, &saved.size,
                                                 indices, WIDTH, HEIGHT, 300, 0, palette,
                                                 SHORT_PALETTE_ENTRIES, 8, BMP_COMPRESSION_RLE);
    saved.file_status = api->save_indexed(saved.path, indices, WIDTH, HEIGHT, 300, 0, palette,
                                          SHORT_PALETTE_ENTRIES, 8, BMP_COMPRESSION_RLE);
    saved.wide_status = api->save_indexed_w(saved.wide_path, indices, WIDTH, HEIGHT, 300, 0,
                                            palette, SHORT_PALETTE_ENTRIES, 8, BMP_COMPRESSION_RLE);

    bmp_description expected;
    /* The file must be described as it is stored: compressed, with 5 palette entries and not the
       256 that 8 bits allow. */
    expect_description(&expected, 8, 1 /* RLE8 */);
    expected.palette_entries = SHORT_PALETTE_ENTRIES;
    for (int k = 0; k < SHORT_PALETTE_ENTRIES; ++k)
        memcpy(expected.palette[k], short_palette[k], 3);
    check_saved_file(api, &saved, &expected, &index_layout, indices);
}

/* A channel value saved in a field of `bits` and read back:
 * round(round(v * (2^n - 1) / 255) * 255 / (2^n - 1)). Both divisors are
 * odd, so no quotient falls halfway and adding half the divisor rounds. */
static uint8_t through_field(uint8_t value, int bits) {
    /* For 200 in 5 bits: (200 * 31 + 127) / 255 = 24, and back (24 * 255 + 15) / 31 = 197. In 6
       bits the field is 49 and the value 198. The values 0 and 255 come back unchanged. */
    const unsigned most = (1u << bits) - 1;
    const unsigned field = (value * most + 127) / 255;
    return (uint8_t)((field * 255 + most / 2) / most);
}

/* One 16-bit format and what its file must say. green_bits is 6 or 5, while red and blue have 5
   bits in both formats. It must agree with the second mask: 0x07E0 has six bits set, 0x03E0 five.
   The masks stand in the order red, green, blue, alpha. */
typedef struct sixteen_bit_case {
    const char *saver;
    int32_t format, compression;
    int green_bits;
    uint32_t masks[4];
} sixteen_bit_case;

static const sixteen_bit_case sixteen_bit_formats[] = {
    {"save_BMP_image16 (5-6-5)",
     BMP_SAVE_565,
     3 /* BI_BITFIELDS */,
     6,
     {0xF800, 0x07E0, 0x001F, 0}},
    {"save_BMP_image16 (5-5-5)", BMP_SAVE_555, 0 /* BI_RGB */, 5, {0x7C00, 0x03E0, 0x001F, 0}},
};
/* The file has 16 bits a pixel but is loaded as 3 bytes a pixel. check_saved_file takes the name,
   the layout and the pixel size from here; the depth it compares comes from the expected
   description. */
static const layout_case rgb_from_16_bits = {"RGB", BMP_LAYOUT_RGB, 3, 16};

/* save_BMP_image16 and its forms from RGB, read back in RGB as the fields
 * give the values back, and described. */
static void sixteen_bit_round_trip(const entry_points *api, const sixteen_bit_case *c) {
    /* `rgb` is what is saved and `read_back` what must be loaded. They differ because 5 or 6 bits
       cannot hold every 8-bit value. */
    static uint8_t rgb[3 * WIDTH * HEIGHT], read_back[3 * WIDTH * HEIGHT];
    static saved_file saved;
    if (!begin_saved_file(&saved, c->saver))
        return;
    for (int32_t k = 0; k < 3 * WIDTH * HEIGHT; ++k) {
        rgb[k] = (uint8_t)(k * 29 + 16);
        /* In RGB order the second byte of a pixel is green, so k % 3 == 1 picks the wider field of
           5-6-5. */
        read_back[k] = through_field(rgb[k], k % 3 == 1 ? c->green_bits : 5);
    }
    saved.asked = api->save_image16_mem(NULL, 0, &saved.needed, rgb, WIDTH, HEIGHT, 300,
                                        BMP_LAYOUT_RGB, 0, c->format);
    saved.encoded_status =
        api->save_image16_mem(saved.encoded, sizeof saved.encoded, &saved.size, rgb, WIDTH, HEIGHT,
                              300, BMP_LAYOUT_RGB, 0, c->format);
    saved.file_status =
        api->save_image16(saved.path, rgb, WIDTH, HEIGHT, 300, BMP_LAYOUT_RGB, 0, c->format);
    saved.wide_status =
        api->save_image16_w(saved.wide_path, rgb, WIDTH, HEIGHT, 300, BMP_LAYOUT_RGB, 0, c->format);

    bmp_description expected;
    expect_description(&expected, 16, c->compression);
    /* The palette stays empty in the expected description. The masks are expected for 5-5-5 as
       well, although that file is stored as BI_RGB. */
    memcpy(expected.masks, c->masks, sizeof expected.masks);
    check_saved_file(api, &saved, &expected, &rgb_from_16_bits, read_back);
}

/* One pixel through save_BMP_indexed (RLE8) or save_BMP_image16 (5-6-5);
 * `refused` asks for what they refuse: an index past a palette of two
 * entries, a 16-bit format that does not exist. */
static bmp_status save_one_pixel(const entry_points *api, int sixteen_bits, const char *path,
                                 int refused) {
    /* The smallest image that reaches the open and the write. With a palette of two entries the
       indices 0 and 1 are valid, so index 1 must be accepted and index 2 refused. Both savers are
       called through one function so that the last-error check can run the same steps for each. */
    static const uint8_t rgb[3] = {1, 2, 3};
    static const uint8_t palette[2][4] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const uint8_t index = refused ? 2 : 1;
    if (sixteen_bits)
        return api->save_image16(path, rgb, 1, 1, 72, BMP_LAYOUT_RGB, 0,
                                 refused ? 3 : BMP_SAVE_565);
    return api->save_indexed(path, &index, 1, 1, 72, 0, &palette[0][0], 2, 8, BMP_COMPRESSION_RLE);
}

/* The palette and 16-bit savers follow save_bmp's last-error rule: 0 after
 * a success, the failed open's code, the code of an invalid parameter for a
 * refusal, which leaves an existing file alone. */
static void last_error_after_new_saves(const entry_points *api) {
    /* Runs the same three situations for both savers: a success, a folder that does not exist and
       a refused argument. Before each call the last error is set to a value other than the one
       expected, so a saver that leaves it alone fails. */
    for (int sixteen_bits = 0; sixteen_bits <= 1; ++sixteen_bits) {
        const char *saver = sixteen_bits ? "save_BMP_image16" : "save_BMP_indexed";
        char path[MAX_PATH], output[256], what[160];

        scratch_path("ok.bmp", path);
        SetLastError(ERROR_INVALID_HANDLE);
        snprintf(what, sizeof what, "%s succeeds", saver);
        check(save_one_pixel(api, sixteen_bits, path, 0) == 0, what);
        check_code(GetLastError(), 0, "and sets the last error to 0");

        scratch_path("no-such-folder\\image.bmp", path);
        SetLastError(0);
        begin_capture();
        const bmp_status status = save_one_pixel(api, sixteen_bits, path, 0);
        /* Read before end_capture, whose file calls may replace it. */
        const DWORD code = GetLastError();
        end_capture(output, sizeof output);
        snprintf(what, sizeof what, "%s into a missing folder returns -1 and prints nothing",
                 saver);
        check(status == -1 && output[0] == '\0', what);
        check_code(code, ERROR_PATH_NOT_FOUND, "and leaves the code of the failed open");

        static const char original[] = "keep";
        char content[16];
        scratch_path("existing.bmp", path);
        /* Four bytes without the terminator, written first so that a saver which opens or
           truncates the file before checking its arguments is caught. */
        write_whole_file(path, original, 4);
        SetLastError(0);
        const bmp_status refused = save_one_pixel(api, sixteen_bits, path, 1);
        /* Taken before the file is read back, since opening it can change the code. */
        const DWORD refused_code = GetLastError();
        const long size = read_whole_file(path, content, sizeof content);
        snprintf(what, sizeof what, "%s refuses with -1 and leaves the existing file alone", saver);
        check(refused == -1 && size == 4 && memcmp(content, original, 4) == 0, what);
        check_code(refused_code, ERROR_INVALID_PARAMETER, "with the code of an invalid parameter");
    }
}

/* read_BMP_description and its UTF-16 form never print nor change the
 * last-error code, whether the file opens or not; a struct smaller than
 * this version's is refused before the file is opened, nothing written. */
static void description_keeps_the_last_error(const entry_points *api) {
    /* The four calls alternate between a file that exists and one that does not, in the ANSI form
       and then in the UTF-16 form. Nothing in the program creates missing.bmp. */
    static const uint8_t pixel[3] = {1, 2, 3};
    char present[MAX_PATH], missing[MAX_PATH], output[256];
    wchar_t wide_present[MAX_PATH], wide_missing[MAX_PATH];
    scratch_path("described.bmp", present);
    scratch_path("missing.bmp", missing);
    /* Stops when a path does not convert; wide_scratch_path has already counted the failure. */
    if (!wide_scratch_path(L"described.bmp", wide_present) ||
        !wide_scratch_path(L"missing.bmp", wide_missing))
        return;
    api->save_image(present, pixel, 1, 1, 72, BMP_LAYOUT_BGR, 0);

    bmp_description description;
    description.size = (int32_t)sizeof description;
    const bmp_status expected[4] = {0, -1, 0, -1};
    bmp_status statuses[4];
    DWORD codes[4];
    begin_capture();
    for (int k = 0; k < 4; ++k) {
        /* A marker that neither outcome would produce by itself: a success might leave 0 and a
           missing file the code of the failed open. It is set again before each call, so one call
           cannot hide what another did. */
        SetLastError(ERROR_INVALID_HANDLE);
        statuses[k] = k == 0   ? api->read_description(present, &description)
                      : k == 1 ? api->read_description(missing, &description)
                      : k == 2 ? api->read_description_w(wide_present, &description)
                               : api->read_description_w(wide_missing, &description);
        /* Fetched at once, before the next round sets the marker again. */
        codes[k] = GetLastError();
    }
    end_capture(output, sizeof output);
    int kept = 1;
    for (int k = 0; k < 4; ++k)
        kept = kept && statuses[k] == expected[k] && codes[k] == ERROR_INVALID_HANDLE;
    check(kept && output[0] == '\0',
          "read_BMP_description and read_BMP_descriptionW of a present and a missing file "
          "return 0 and -1, print nothing and keep the last error");

    bmp_description before;
    /* The struct is filled with 0xAA and its size set one byte too small. A copy taken before the
       call is compared over the full length, so even a write to the size field would be seen. */
    memset(&description, 0xAA, sizeof description);
    description.size = (int32_t)sizeof description - 1;
    before = description;
    const bmp_status short_status = api->read_description(present, &description);
    check(short_status == -3 && memcmp(&description, &before, sizeof description) == 0,
          "read_BMP_description refuses a struct one byte short with -3, writing nothing");
}

static void last_error_after_save(const entry_points *api) {
    /* The classic saver in the same three situations as the newer ones. The last error is set to a
       nonzero code before the success and to 0 before the failures, so that in each case the saver
       itself must set the expected code. */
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
    /* Read before end_capture, because its file calls may replace it. */
    DWORD code = GetLastError();
    end_capture(output, sizeof output);
    check(status == -1, "a save into a missing folder returns -1");
    check_code(code, ERROR_PATH_NOT_FOUND, "and leaves the code of the failed open");
    check(output[0] == '\0', "and prints nothing");

    static const char original[] = "keep";
    scratch_path("existing.bmp", path);
    write_whole_file(path, original, 4);
    SetLastError(0);
    /* Depth 4 is what the saver must refuse; the other arguments are those of the successful save
       above. The file is there beforehand, so its four bytes show whether the refusal came before
       the open. */
    status = api->save(path, pixels, 1, 1, 72, 4, 3);
    /* Fetched before read_whole_file, which opens a file and may change it. */
    code = GetLastError();
    char content[16];
    /* The buffer is larger than the four bytes expected, so a file that has grown shows in the
       length. */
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
    /* Finds out whether the device exists. On a plain Windows system it normally does not; the
       check is then skipped with a line of its own and counts neither as passed nor as failed. */
    HANDLE probe = CreateFileA(full_device, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (probe == INVALID_HANDLE_VALUE) {
        printf("skip  full disk: %s does not exist here\n", full_device);
        return;
    }
    CloseHandle(probe);
    /* A width of 3 makes rows of 9 bytes padded to 12, so 1200 bytes of pixels; a width of 2000
       makes 6000 a row and 600000 in all. The array is sized for the larger image and stays zero,
       as the content does not matter. */
    const int32_t widths[2] = {3, 2000};
    for (int k = 0; k < 2; ++k) {
        char what[128];
        SetLastError(0);
        bmp_status status = api->save(full_device, pixels, widths[k], 100, 72, 24, 3 * widths[k]);
        /* Fetched straight after the save, before anything is formatted or printed. */
        DWORD code = GetLastError();
        snprintf(what, sizeof what, "a save of width %ld onto a full disk returns -1",
                 (long)widths[k]);
        check(status == -1, what);
        check_code(code, ERROR_DISK_FULL, "with the code of a full disk");
    }
}

/* What one thread works with. Each thread has its own job, count of failures and pixel buffer, and
   shares only the table, the path and the event, which it does not change. No lock is needed, as
   the main thread reads `failures` after both threads have ended. */
typedef struct reader_job {
    const entry_points *api;
    const char *path;
    HANDLE start;
    int failures;
    uint8_t *pixels;
} reader_job;

enum { THREAD_WIDTH = 301, THREAD_HEIGHT = 97, THREAD_READS = 20 };

/* Thread body: waits for the start signal, then loads the file 20 times into the job's own buffer.
   Failures are counted in the job and not reported through check, whose counters are not made for
   two threads. The exit code is 0 in any case. */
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

/* Loads one file from two threads at the same time, so state the DLL shared between calls, or a
   file opened without sharing, would show as a failed status or wrong pixels. */
static void two_threads_read_one_file(const entry_points *api) {
    static uint8_t saved[3 * THREAD_WIDTH * THREAD_HEIGHT];
    /* A loaded row takes 4 * ((903 + 3) / 4) = 904 bytes, within the 4 * 301 = 1204 reserved for
       it. */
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
    /* The threads hold pointers into this array, so the function must not return before both have
       ended. */
    reader_job jobs[2];
    HANDLE threads[2];
    for (int k = 0; k < 2; ++k) {
        reader_job job = {api, path, start, 0, loaded[k]};
        jobs[k] = job;
        threads[k] = CreateThread(NULL, 0, read_repeatedly, &jobs[k], 0, NULL);
    }
    /* The event is a manual-reset one, so this single signal lets both threads through. With an
       automatic reset one of them would wait on, and the wait below has no time limit. */
    SetEvent(start);
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    for (int k = 0; k < 2; ++k)
        CloseHandle(threads[k]);
    CloseHandle(start);
    check(jobs[0].failures == 0 && jobs[1].failures == 0,
          "two threads reading one file at once both get 0 every time");
    /* The first buffer is compared with the image and the second with the first, over its whole
       length. The part after the rows is zero in both, as the arrays are static and this check
       runs once. */
    check(pixels_match(24, THREAD_WIDTH, THREAD_HEIGHT, saved, loaded[0]) &&
              memcmp(loaded[0], loaded[1], sizeof loaded[0]) == 0,
          "and the same pixels");
}

/* Three sharing situations around one small file: a writer that shares with nobody, a reader that
   shares with readers, and a folder in place of a file. The handles are opened in this process,
   which is enough, because Windows applies the sharing mode to each open and not to each process. */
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
    /* Values no reader would store, so the check can tell that a refused load leaves both cells
       alone. */
    int32_t width = -5, height = -5;
    uint8_t loaded[4];
    begin_capture();
    bmp_status header_status = api->read_header(path, &info);
    /* Each code is fetched right after its call, as the next call or the end of the capture would
       replace it. */
    DWORD header_code = GetLastError();
    bmp_status file_status = api->read_file(path, loaded, &width, &height);
    DWORD file_code = GetLastError();
    end_capture(output, sizeof output);
    /* Must be closed before the file is read again below, where the header query has to succeed. */
    CloseHandle(holder);

    char expected_output[128];
    /* Two refused calls print the message once each, so the captured text must be the message
       twice and nothing more. */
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
    /* The save needs write access, which the open reader does not share, so it must fail at its
       open. */
    bmp_status save_status = api->save(path, pixels, 1, 1, 72, 24, 3);
    DWORD save_code = GetLastError();
    /* Released before the results are reported; the code of the save has been taken by then. */
    CloseHandle(reader);
    check(save_status == -1, "a save into a file that is being read returns -1");
    check_code(save_code, ERROR_SHARING_VIOLATION, "with the sharing violation of its open");

    /* A folder is not a file: the open fails as for a missing file. */
    begin_capture();
    /* Captured like the calls above, since this refusal is expected to print the same message. */
    header_status = api->read_header(scratch_folder, &info);
    end_capture(output, sizeof output);
    check(header_status == -1 && strcmp(output, open_failed_message) == 0,
          "a folder cannot be opened as a file");
}

/* Returns 0 when a name is missing, which the checks have then reported. */
static int find_entry_points(HMODULE dll, int decorated, entry_points *api) {
    /* Indexed by the same enumeration as published[]. The loop goes on after a missing name, so
       that one run reports them all. */
    FARPROC found[FUNCTION_COUNT];
    int complete = 1;
    for (int k = 0; k < FUNCTION_COUNT; ++k) {
        char name[64];
        if (decorated)
            decorated_name(&published[k], name, sizeof name);
        else
            snprintf(name, sizeof name, "%s", published[k].plain_name);
        found[k] = find(dll, name);
        complete = complete && found[k] != NULL;
    }
    /* The set is filled in even when a name was missing, and then holds null pointers. The caller
       must look at the return value before it calls through it. */
    api->how_found = decorated ? "decorated names" : "plain names";
    /* Through void (*)(void), the cast between function types that GCC accepts silently. */
#define ENTRY(type, index) ((type)(void (*)(void))found[index])
    /* The compiler cannot compare the type, the index and the field of a line, as the cast accepts
       any function pointer type. The three have to be matched by hand. A wrong index would call
       another function with the wrong arguments. */
    api->read_header = ENTRY(read_header_fn, READ_HEADER);
    api->read_file = ENTRY(read_file_fn, READ_FILE);
    api->save = ENTRY(save_fn, SAVE);
    api->buffer_size = ENTRY(buffer_size_fn, BUFFER_SIZE);
    api->read_bounded = ENTRY(read_bounded_fn, READ_BOUNDED);
    api->read_header_mem = ENTRY(read_header_mem_fn, READ_HEADER_MEM);
    api->read_file_mem = ENTRY(read_file_mem_fn, READ_FILE_MEM);
    api->save_mem = ENTRY(save_mem_fn, SAVE_MEM);
    api->read_header_w = ENTRY(read_header_w_fn, READ_HEADER_W);
    api->read_file_w = ENTRY(read_file_w_fn, READ_FILE_W);
    api->read_bounded_w = ENTRY(read_bounded_w_fn, READ_BOUNDED_W);
    api->save_w = ENTRY(save_w_fn, SAVE_W);
    api->read_image = ENTRY(read_image_fn, READ_IMAGE);
    api->read_image_mem = ENTRY(read_image_mem_fn, READ_IMAGE_MEM);
    /* The saver from a layout has the argument types of save_bmp, so it shares save_fn; the
       argument that holds the depth there is the layout here. The same goes for its memory and
       UTF-16 forms. */
    api->save_image = ENTRY(save_fn, SAVE_IMAGE);
    api->save_image_mem = ENTRY(save_mem_fn, SAVE_IMAGE_MEM);
    api->image_size = ENTRY(image_size_fn, IMAGE_SIZE);
    api->read_image_header = ENTRY(read_header_fn, READ_IMAGE_HEADER);
    api->read_image_header_mem = ENTRY(read_header_mem_fn, READ_IMAGE_HEADER_MEM);
    api->read_image_w = ENTRY(read_image_w_fn, READ_IMAGE_W);
    api->save_image_w = ENTRY(save_w_fn, SAVE_IMAGE_W);
    api->read_image_header_w = ENTRY(read_header_w_fn, READ_IMAGE_HEADER_W);
    api->read_description = ENTRY(read_description_fn, READ_DESCRIPTION);
    api->read_description_mem = ENTRY(read_description_mem_fn, READ_DESCRIPTION_MEM);
    api->save_indexed = ENTRY(save_indexed_fn, SAVE_INDEXED);
    api->save_indexed_mem = ENTRY(save_indexed_mem_fn, SAVE_INDEXED_MEM);
    api->save_image16 = ENTRY(save_image16_fn, SAVE_IMAGE16);
    api->save_image16_mem = ENTRY(save_image16_mem_fn, SAVE_IMAGE16_MEM);
    api->read_description_w = ENTRY(read_description_w_fn, READ_DESCRIPTION_W);
    api->save_indexed_w = ENTRY(save_indexed_w_fn, SAVE_INDEXED_W);
    api->save_image16_w = ENTRY(save_image16_w_fn, SAVE_IMAGE16_W);
#undef ENTRY
    return complete;
}

/* Exit codes: 0 when every check passed, 1 when one failed or the DLL did not load, 2 when there
   is no scratch folder to work in. The scratch folder comes first because the captures and almost
   all the checks need it. */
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

    /* The names and ordinals are checked by themselves first, so a fault in the export table is
       reported even if the calls below cannot be made. */
    check_published_table(dll);
    entry_points by_decorated, by_plain;
    /* Both lookups are made before either result is tested, so the missing names of both kinds are
       reported. */
    const int decorated_found = find_entry_points(dll, 1, &by_decorated);
    const int plain_found = find_entry_points(dll, 0, &by_plain);
    /* Calling through an incomplete set would jump to a null pointer. If a name is missing the
       calls are skipped, but find has counted the failure, so the exit code is still 1. */
    if (decorated_found && plain_found) {
        const int depths[3] = {1, 8, 24};
        for (int k = 0; k < 3; ++k) {
            round_trip(&by_decorated, depths[k]);
            round_trip(&by_plain, depths[k]);
            memory_round_trip(&by_decorated, depths[k]);
            memory_round_trip(&by_plain, depths[k]);
        }
        wide_name_round_trip(&by_decorated);
        wide_name_round_trip(&by_plain);
        for (size_t k = 0; k < sizeof layouts / sizeof layouts[0]; ++k) {
            converting_round_trip(&by_decorated, &layouts[k]);
            converting_round_trip(&by_plain, &layouts[k]);
        }
        rle_file(&by_decorated);
        rle_file(&by_plain);
        indexed_round_trip(&by_decorated);
        indexed_round_trip(&by_plain);
        for (size_t k = 0; k < sizeof sixteen_bit_formats / sizeof sixteen_bit_formats[0]; ++k) {
            sixteen_bit_round_trip(&by_decorated, &sixteen_bit_formats[k]);
            sixteen_bit_round_trip(&by_plain, &sixteen_bit_formats[k]);
        }
        /* These checks are about the behaviour of the functions and not about how they are found,
           so they run with one set. check_published_table has compared the addresses behind both
           kinds of name. */
        last_error_after_save(&by_decorated);
        last_error_after_new_saves(&by_decorated);
        description_keeps_the_last_error(&by_decorated);
        full_disk(&by_decorated);
        two_threads_read_one_file(&by_decorated);
        refused_by_sharing(&by_decorated);
    }

    /* Both sets of pointers are invalid from here on, so this has to follow the last call into the
       DLL. */
    check(FreeLibrary(dll) == TRUE, "FreeLibrary unloads the DLL");
    /* Comes last, when the files of the checks are closed and can be deleted. */
    remove_scratch_folder();
    printf("%d passed, %d failed\n", passed_checks, failed_checks);
    return failed_checks == 0 ? 0 : 1;
}
