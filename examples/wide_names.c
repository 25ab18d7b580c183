/* Windows only: saves and loads an image under a Greek file name, in a
 * folder whose path is longer than 260 characters, with the functions that
 * take UTF-16 names. Works in the current folder and removes what it made. */
#include <stdio.h>
#include <tavbmp.h>
#include <wchar.h>
#include <windows.h>

enum { DEPTH_OF_FOLDERS = 8 };
static const wchar_t folder_name[] = L"\\a-folder-with-a-long-name-to-pass-260-characters";

int main(void) {
    /* "\\?\" before a full path lifts the limit of 260 characters. */
    wchar_t path[4096] = L"\\\\?\\";
    DWORD length = GetCurrentDirectoryW(4000, path + 4);
    if (length == 0 || length > 3000) {
        return 1;
    }
    for (int depth = 0; depth < DEPTH_OF_FOLDERS; ++depth) {
        wcscat(path, folder_name);
        CreateDirectoryW(path, NULL);
    }
    size_t folder_length = wcslen(path);
    wcscat(path, L"\\\u03b5\u03b9\u03ba\u03cc\u03bd\u03b1.bmp"); /* "eikona", image */

    static const uint8_t grey[4 * 3] = {0, 40, 80, 120, 140, 160, 180, 200, 220, 240, 250, 255};
    bmp_info info = {0, 0, 0, 0, 0};
    uint8_t pixels[3 * 4 * 4];
    int32_t width = 0, height = 0;
    bmp_status status = save_bmpW(path, grey, 4, 3, 300, 8, 4);
    if (status == BMP_OK) {
        status = read_BMP_headerW(path, &info);
    }
    if (status == BMP_OK) {
        status = read_BMP_file_boundedW(path, pixels, sizeof pixels, &width, &height);
    }
    int same = status == BMP_OK && width == 4 && height == 3;
    for (int i = 0; same && i < 4 * 3; ++i) {
        same = pixels[i / 4 * 12 + i % 4 * 3] == grey[i]; /* BGR rows of 12 bytes */
    }
    printf("%lu characters: %d x %d, status %d, %s\n", (unsigned long)wcslen(path), (int)width,
           (int)height, (int)status, same ? "loaded back" : "FAILED");

    DeleteFileW(path);
    path[folder_length] = L'\0';
    for (int depth = 0; depth < DEPTH_OF_FOLDERS; ++depth) {
        RemoveDirectoryW(path);
        *wcsrchr(path, L'\\') = L'\0';
    }
    return same ? 0 : 1;
}
