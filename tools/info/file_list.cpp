/*
 * Expands the names given by the user into one list, in the order of the names, with a walk of
 * each folder adding its sorted matches. Failures are recorded in the list that is returned: a
 * folder error lets the remaining names go on, while a usage error ends the work at once.
 */
#include "file_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "system.h"

namespace tavbmp::info {

namespace fs = std::filesystem;

namespace {

bool has_bmp_extension(const fs::path& path) {
    std::string extension = name_of(path.extension());
    // Only ASCII letters are folded, so the result does not depend on the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension == ".bmp" || extension == ".dib";
}

void add_folder(const std::string& folder, file_list& list) {
    std::vector<std::string> found;
    std::error_code error;
    fs::recursive_directory_iterator walk(path_of(folder),
                                          fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        // Kept apart from the walk's error, so that one entry whose type cannot be read is skipped
        // without ending the loop.
        std::error_code type_error;
        if (walk->is_regular_file(type_error) && has_bmp_extension(walk->path())) {
            found.push_back(name_of(walk->path()));
        }
    }
    // Matches found before the failure are still added below.
    if (error) {
        list.folder_errors.push_back(folder + ": " + error.message());
    }
    std::sort(found.begin(), found.end());
    list.files.insert(list.files.end(), found.begin(), found.end());
}

}  // namespace

file_list list_files(const std::vector<std::string>& names, bool recursive) {
    file_list list;
    for (const std::string& name : names) {
        std::error_code error;
        if (!fs::is_directory(path_of(name), error)) {
            list.files.push_back(name);
        } else if (!recursive) {
            list.usage_error = name + " is a folder: name its files, or use --recursive";
            return list;
        } else {
            add_folder(name, list);
        }
    }
    return list;
}

}  // namespace tavbmp::info
