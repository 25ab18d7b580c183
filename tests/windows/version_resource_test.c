/*
 * Reads the version resource of tavbmp.dll through the version API, as file
 * properties and installers do, and checks every field the DLL promises: the
 * version of tavbmp.h in both binary and text form, the names, and the
 * description and copyright line that the build takes from the project and
 * LICENSE (TAVBMP_EXPECTED_DESCRIPTION, TAVBMP_EXPECTED_COPYRIGHT).
 *
 * Usage: version_resource_test [PATH_OF_TAVBMP_DLL]   (default: tavbmp.dll on the search path)
 * Prints one line per check and a closing "N passed, N failed" line.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavbmp.h"

static int passed_checks, failed_checks;

static void check(int condition, const char *what) {
    if (condition) {
        ++passed_checks;
        printf("ok    %s\n", what);
    } else {
        ++failed_checks;
        printf("FAIL  %s\n", what);
    }
}

/* The string of `name` in the US English, Unicode block, or NULL. */
static const char *string_value(const void *block, const char *name) {
    char path[128];
    char *value = NULL;
    UINT length = 0;
    snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    if (!VerQueryValueA(block, path, (void **)&value, &length) || length == 0)
        return NULL;
    return value;
}

static void check_string(const void *block, const char *name, const char *expected) {
    const char *value = string_value(block, name);
    char line[512];
    snprintf(line, sizeof line, "%s is \"%s\" (found \"%s\")", name, expected,
             value != NULL ? value : "(none)");
    check(value != NULL && strcmp(value, expected) == 0, line);
}

static void check_fixed_info(const void *block) {
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    if (!VerQueryValueA(block, "\\", (void **)&fixed, &length) || length < sizeof *fixed) {
        check(0, "the resource holds the fixed file information");
        return;
    }
    const DWORD version_high = MAKELONG(TAVBMP_VERSION_MINOR, TAVBMP_VERSION_MAJOR);
    const DWORD version_low = MAKELONG(0, TAVBMP_VERSION_PATCH);
    char line[256];
    snprintf(line, sizeof line, "file version is %d.%d.%d.0 (found %lu.%lu.%lu.%lu)",
             TAVBMP_VERSION_MAJOR, TAVBMP_VERSION_MINOR, TAVBMP_VERSION_PATCH,
             (unsigned long)HIWORD(fixed->dwFileVersionMS),
             (unsigned long)LOWORD(fixed->dwFileVersionMS),
             (unsigned long)HIWORD(fixed->dwFileVersionLS),
             (unsigned long)LOWORD(fixed->dwFileVersionLS));
    check(fixed->dwSignature == VS_FFI_SIGNATURE && fixed->dwFileVersionMS == version_high &&
              fixed->dwFileVersionLS == version_low,
          line);
    check(fixed->dwProductVersionMS == version_high && fixed->dwProductVersionLS == version_low,
          "product version is the same");
    check(fixed->dwFileType == VFT_DLL && (fixed->dwFileFlags & fixed->dwFileFlagsMask) == 0,
          "it describes a DLL, neither a debug nor a pre-release build");
}

static void check_translation(const void *block) {
    WORD *translation = NULL;
    UINT length = 0;
    check(VerQueryValueA(block, "\\VarFileInfo\\Translation", (void **)&translation, &length) &&
              length >= 2 * sizeof(WORD) && translation[0] == 0x0409 && translation[1] == 1200,
          "the strings are declared US English in Unicode");
}

int main(int argc, char **argv) {
    const char *dll_path = argc > 1 ? argv[1] : "tavbmp.dll";
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(dll_path, &ignored);
    check(size > 0, "tavbmp.dll has a version resource");
    void *block = size > 0 ? malloc(size) : NULL;
    if (block == NULL || !GetFileVersionInfoA(dll_path, 0, size, block)) {
        check(0, "the version resource can be read");
        free(block);
        printf("%d passed, %d failed\n", passed_checks, failed_checks);
        return 1;
    }

    check_fixed_info(block);
    check_translation(block);
    check_string(block, "FileVersion", TAVBMP_VERSION_STRING);
    check_string(block, "ProductVersion", TAVBMP_VERSION_STRING);
    check_string(block, "ProductName", "tavbmp");
    check_string(block, "InternalName", "tavbmp");
    check_string(block, "OriginalFilename", "tavbmp.dll");
    check_string(block, "LegalCopyright", TAVBMP_EXPECTED_COPYRIGHT);
    check_string(block, "FileDescription", TAVBMP_EXPECTED_DESCRIPTION);

    free(block);
    printf("%d passed, %d failed\n", passed_checks, failed_checks);
    return failed_checks == 0 ? 0 : 1;
}
