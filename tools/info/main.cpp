// tavbmp-info: what the tavbmp library does with BMP files, and why.
#include <cstdio>
#include <exception>
#include <string>

#include "command_line.h"
#include "file_list.h"
#include "file_report.h"
#include "json_report.h"
#include "system.h"
#include "tavbmp.h"
#include "text_report.h"

namespace {

using namespace tavbmp::info;

constexpr int all_load = 0;
constexpr int some_do_not = 1;
constexpr int usage_error = 2;

// Returns the status it was given, so a caller can report and leave in one statement. The text
// goes to stderr, which keeps stdout for the reports.
int complain(const std::string& problem, int exit_status) {
    std::fprintf(stderr, "tavbmp-info: %s\n", problem.c_str());
    return exit_status;
}

void write_out(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);  // each file's report as soon as it is known
}

int examine_all(const options& chosen) {
    const file_list list = list_files(chosen.names, chosen.recursive);
    if (!list.usage_error.empty()) {
        return complain(list.usage_error + "\nTry 'tavbmp-info --help'.", usage_error);
    }
    // The status complain returns is dropped here: the files that were found are still examined,
    // and folder_errors is looked at again for the exit status.
    for (const std::string& problem : list.folder_errors) {
        complain("cannot read all of " + problem, some_do_not);
    }
    if (list.files.empty()) {
        return complain("no *.bmp or *.dib file found", some_do_not);
    }
    // One catcher serves the whole loop, and it must be ready before the first examine_file.
    output_catcher catcher;
    if (!catcher.ready()) {
        return complain("cannot make a temporary file to catch the library's lines", usage_error);
    }
    reason_counts counts{};
    std::size_t decoded_by_image_reader = 0;
    for (std::size_t k = 0; k < list.files.size(); ++k) {
        const file_report report = examine_file(list.files[k], catcher);
        // The enumerator is the index: cannot_open counts at 0, ok at 13.
        ++counts.at(static_cast<std::size_t>(report.why));
        decoded_by_image_reader += image_reader_decodes(report) ? 1 : 0;
        // In text, a blank line goes before each report but the first. JSON gets no separator
        // here.
        write_out(chosen.json ? json_line(report) : (k == 0 ? "" : "\n") + text_report(report));
    }
    if (!chosen.json && list.files.size() > 1) {
        write_out("\n" + text_summary(counts, decoded_by_image_reader));
    }
    // The error flag of a stream stays set, so one test after the loop covers the earlier writes.
    if (std::ferror(stdout) != 0) {
        return complain("cannot write the report", usage_error);
    }
    // Each file adds one to one counter. With 3 files and 2 counted as ok, the status is 1, as it
    // is when a folder could not be read.
    const bool every_file_loads =
        counts.at(static_cast<std::size_t>(reason::ok)) == list.files.size();
    return every_file_loads && list.folder_errors.empty() ? all_load : some_do_not;
}

int run(int argc, const char* const* argv) {
    const parsed_command_line parsed = parse_command_line(argc, argv);
    // An error wins over help, and help over version.
    if (!parsed.error.empty()) {
        return complain(parsed.error + "\nTry 'tavbmp-info --help'.", usage_error);
    }
    if (parsed.chosen.help) {
        write_out(help_text());
        return all_load;
    }
    if (parsed.chosen.version) {
        write_out(std::string("tavbmp-info ") + TAVBMP_VERSION_STRING + "\n");
        return all_load;
    }
    return examine_all(parsed.chosen);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& failure) {
        return complain(failure.what(), usage_error);
    }
}
