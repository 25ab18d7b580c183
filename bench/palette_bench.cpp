/*
 * Times loads and saves of an 8-bit palette page, plain and run-length coded, against a limit,
 * Pillow and a second build when those are given. measure_palette_cases draws the page, writes the
 * input files and calls measure_case for each chosen case. That checks the results first, gathers
 * the contenders for both tables and has time_lines run them together. The contenders hold
 * references into the shared palette_work, so it must outlive them, and they reuse its buffers and
 * its one save path. Result lines are collected and printed as two tables at the end.
 */
#include "palette_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "contenders.h"
#include "palette_checks.h"
#include "palette_work.h"
#include "report_table.h"
#include "result_checks.h"
#include "timing.h"

namespace bench {

namespace {

// The goals of the full run: a plain load within 1.15 times one read() of
// the file and a plain save within 1.25 times one write() of its bytes (the
// classic 24-bit load's goal and the classic saves'), a run-length coded
// save of at least 200 MB of indices a second; and in every case faster
// than Pillow.
constexpr double load_goal = 1.15;
// Both ratio goals apply only to plain files on a file system; heading() decides which line gets
// which goal.
constexpr double save_goal = 1.25;
// In megabytes of indices a second, counted on the uncompressed indices and not on the smaller
// coded file.
constexpr double least_coded_save_rate = 200;

enum class operation { load, save };

// The contenders keep references to these entries, and the chosen list keeps pointers to them, so
// they have to live in the static table below and not in a temporary.
struct palette_case {
    const char* file;  // what the table calls the file
    const char* key;   // the file in the case's name: "A4-text8rle-save"
    operation op;
    bool run_length;
};

// Loads first, as the classic lines list them; the coded save before the
// coded load, whose Pillow decoder takes the longest.
constexpr palette_case all_cases[] = {
    {"8-bit", "text8", operation::load, false},
    {"8-bit", "text8", operation::save, false},
    {"RLE8", "text8rle", operation::save, true},
    {"RLE8", "text8rle", operation::load, true},
};

// Built before any page is drawn, so that a filter can rule a case out at no cost.
std::string case_name(const std::string& page_name, const palette_case& each) {
    return page_name + "-" + each.key + "-" + (each.op == operation::load ? "load" : "save");
}

void add_note(std::string& notes, const std::string& note) {
    // An empty note leaves the text as it is, so callers can pass on a comparison that found
    // nothing. Adding "b" to "a" gives "a; b", with no separator before the first.
    if (!note.empty()) {
        notes += (notes.empty() ? "" : "; ") + note;
    }
}

// How a peer's indices compare with the page's: "" when they are the same.
std::string compare_indices(const palette_image& page, const std::vector<std::uint8_t>& got,
                            const std::string& who) {
    if (got == page.indices) {
        return "";
    }
    // The sizes must be known to be equal before the loop below, which uses one index for both
    // vectors.
    if (got.size() != page.indices.size()) {
        return who + " gives " + std::to_string(got.size()) + " indices, not " +
               std::to_string(page.indices.size()) + " (WRONG; timed all the same)";
    }
    std::size_t differing = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        differing += got[k] != page.indices[k] ? 1 : 0;
    }
    return who + ": " + std::to_string(differing) + " indices differ (WRONG; timed all the same)";
}

// --- Loads ---------------------------------------------------------------

contender file_load(const palette_work& work, const std::string& path, const char* name,
                    decltype(&read_BMP_image) entry) {
    // `path` is captured by reference and read on each run, so it must name a string that lives as
    // long as the contender, such as one held by `work`. `entry` is copied; passing another
    // pointer times a second build through the same code.
    return {name, [&work, &path, entry] {
                std::int32_t width = 0;
                std::int32_t height = 0;
                const bmp_status status = entry(path.c_str(), work.loaded.data(), work.capacity,
                                                &width, &height, BMP_LAYOUT_INDEX, 0);
                // The size read is judged together with the status, and both start at 0 on each
                // run, so nothing is carried over from the run before.
                return work.is_page(status, width, height);
            }};
}

contender memory_load(const palette_work& work, const std::vector<std::uint8_t>& file,
                      const char* name, decltype(&read_BMP_image_mem) entry) {
    // The memory twin of file_load: `file` is also held by reference, and the output goes into the
    // same `work.loaded` buffer.
    return {name, [&work, &file, entry] {
                std::int32_t width = 0;
                std::int32_t height = 0;
                const bmp_status status =
                    entry(file.data(), file.size(), work.loaded.data(), work.capacity, &width,
                          &height, BMP_LAYOUT_INDEX, 0);
                return work.is_page(status, width, height);
            }};
}

// open() + one read() of the whole file + close(): a plain file into the
// output buffer (its rows are the indices), a coded one into a buffer of its
// own and then one memset of the output, the least a load that decodes does.
contender file_load_limit(const palette_work& work, const palette_case& each) {
    // The choice between plain and coded is made inside the run, from the case's entry in the
    // static table.
    return {"limit", [&work, &each] {
                if (!each.run_length) {
                    return read_whole_file(work.plain_path, work.loaded.data(),
                                           work.plain_file.size());
                }
                const bool read_ok =
                    read_whole_file(work.coded_path, work.file_copy.data(), work.coded_file.size());
                // The memset runs even after a failed read, so the read's result is kept aside and
                // returned afterwards.
                std::memset(work.loaded.data(), 0x5A, work.capacity);
                return read_ok;
            }};
}

// In memory: one memcpy of a plain file's bytes; for a coded file one
// read-only pass over its bytes and one memset of the output.
contender memory_load_limit(const palette_work& work, const palette_case& each) {
    return {"memcpy", [&work, &each] {
                if (!each.run_length) {
                    // The copy takes the header and the palette along with the rows, so
                    // `work.loaded` must have room for plain_file.size() bytes and not just for
                    // the indices.
                    std::memcpy(work.loaded.data(), work.plain_file.data(), work.plain_file.size());
                } else {
                    // The coded bytes are only read here, since a decoder has to look at each of
                    // them but writes something else.
                    read_once(work.coded_file.data(), work.coded_file.size());
                    std::memset(work.loaded.data(), 0x5A, work.capacity);
                }
                // Neither branch has anything that can fail.
                return true;
            }};
}

std::vector<placed_contender> load_contenders(const palette_work& work, const palette_case& each,
                                              const palette_extras& extras) {
    // These references are handed on into the contenders, which are used after this function
    // returns; they have to refer to what `work` holds.
    const std::string& path = work.load_path(each.run_length);
    const std::vector<std::uint8_t>& file = work.load_file(each.run_length);
    // Each entry names its table and column, so one list can hold the contenders of both tables
    // and they can be timed in the same rounds.
    std::vector<placed_contender> contenders = {
        {table::files, baseline_column, file_load_limit(work, each)},
        {table::files, tavbmp_column, file_load(work, path, "read_BMP_image", &read_BMP_image)},
        {table::memory, baseline_column, memory_load_limit(work, each)},
        {table::memory, tavbmp_column,
         memory_load(work, file, "read_BMP_image_mem", &read_BMP_image_mem)},
    };
    // Only other_read is tested, so other_read_memory has to be given along with it.
    if (extras.other_read != nullptr) {
        contenders.push_back(
            {table::files, other_column, file_load(work, path, "other build", extras.other_read)});
        contenders.push_back({table::memory, other_column,
                              memory_load(work, file, "other build", extras.other_read_memory)});
    }
    return contenders;
}

// Pillow's open of the file in mode "P" and its indices as an array, from
// the file and from io.BytesIO, when it gives indices at all.
void add_pillow_loads(const palette_work& work, const palette_case& each, pillow_peer& pillow,
                      std::vector<placed_contender>& contenders, std::string& notes) {
    const std::string& path = work.load_path(each.run_length);
    const std::vector<std::uint8_t>& file = work.load_file(each.run_length);
    std::vector<std::uint8_t> indices;
    std::string why;
    // One untimed load comes first. It shows whether Pillow can open the file at all and brings
    // back the indices to compare; if it fails, the reason becomes a note and Pillow gets no
    // column entry.
    if (!pillow.load({path, file, false}, BMP_LAYOUT_INDEX, work.folder + "/pillow-indices.raw",
                     indices, &why)) {
        add_note(notes, "Pillow does not open it in mode P (" + why + ")");
        return;
    }
    // Wrong indices are noted but do not stop the timing.
    add_note(notes, compare_indices(work.page, indices, "Pillow"));
    for (const bool from_memory : {false, true}) {
        // The run function given here is only a placeholder that returns false; the work is in
        // timed_run, set below.
        contender timed{from_memory ? "Pillow from io.BytesIO" : "Pillow from the file",
                        [] { return false; }};
        // Pillow is asked for a number of calls at once and reports the time itself. The
        // encoded_image passed is built anew per call and holds references only, so no file bytes
        // are copied for it.
        timed.timed_run = [&pillow, &path, &file, from_memory](int calls) {
            return pillow.time_loads({path, file, from_memory}, BMP_LAYOUT_INDEX, calls);
        };
        contenders.push_back(
            {from_memory ? table::memory : table::files, pillow_column, std::move(timed)});
    }
}

// --- Saves ---------------------------------------------------------------

contender file_save(const palette_work& work, const palette_case& each, const char* name,
                    decltype(&save_BMP_indexed) entry) {
    // All the file saves write to the same path, which is why measure_case removes the file around
    // them.
    return {name, [&work, &each, entry] {
                return work.save(entry, work.saved_path, each.run_length) == BMP_OK;
            }};
}

contender memory_save(const palette_work& work, const palette_case& each, const char* name,
                      decltype(&save_BMP_indexed_mem) entry) {
    // The size is reported back through a local and not looked at; the status alone decides the
    // run.
    return {name, [&work, &each, entry] {
                std::size_t size = 0;
                return work.save(entry, &size, each.run_length) == BMP_OK;
            }};
}

std::vector<placed_contender> save_contenders(const palette_work& work, const palette_case& each,
                                              const page_buffer& written,
                                              const palette_extras& extras) {
    // `written` is held by reference in both limits, so the caller must keep that buffer until the
    // timing is over.
    const contender file_limit = {"limit", [&work, &written] {
                                      return write_whole_file(work.saved_path, written.data(),
                                                              written.size());
                                  }};
    // The copy goes into `work.out`, which must hold at least written.size() bytes.
    const contender memory_limit = {"memcpy", [&work, &written] {
                                        std::memcpy(work.out.data(), written.data(),
                                                    written.size());
                                        return true;
                                    }};
    std::vector<placed_contender> contenders = {
        {table::files, baseline_column, file_limit},
        {table::files, tavbmp_column, file_save(work, each, "save_BMP_indexed", &save_BMP_indexed)},
        {table::memory, baseline_column, memory_limit},
        {table::memory, tavbmp_column,
         memory_save(work, each, "save_BMP_indexed_mem", &save_BMP_indexed_mem)},
    };
    // As with the loads, only one pointer is tested: other_save_memory has to come with
    // other_save.
    if (extras.other_save != nullptr) {
        contenders.push_back(
            {table::files, other_column, file_save(work, each, "other build", extras.other_save)});
        contenders.push_back({table::memory, other_column,
                              memory_save(work, each, "other build", extras.other_save_memory)});
    }
    return contenders;
}

// Pillow's save of the indices in mode "P" with the page's palette, into
// the file and into io.BytesIO; its file is read back with tavbmp first.
void add_pillow_saves(const palette_work& work, pillow_peer& pillow, const held_indices& held,
                      std::vector<placed_contender>& contenders, std::string& notes) {
    // One untimed save shows whether Pillow can do it, a negative time meaning failure, and leaves
    // the file that is read back below.
    if (pillow.time_index_saves(held, false, work.saved_path, 1) < 0) {
        add_note(notes, "Pillow cannot save the indices in mode P");
        return;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The read-back goes into a vector of its own, sized for the page's indices, so that it can be
    // compared as a whole.
    std::vector<std::uint8_t> indices(work.capacity);
    const bmp_status status = read_BMP_image(work.saved_path.c_str(), indices.data(),
                                             indices.size(), &width, &height, BMP_LAYOUT_INDEX, 0);
    bmp_status described = BMP_OK;
    const bmp_description description = described_file(work.saved_path, &described);
    // The file may go only now, after both the read and the description have used it.
    std::remove(work.saved_path.c_str());
    // The indices are compared only when the file read back as this page; otherwise the vector may
    // hold zeros or part of an image, and a count of differences would mean little.
    if (!work.is_page(status, width, height) || described != BMP_OK) {
        add_note(notes, "Pillow's file does not read back (WRONG; timed all the same)");
    } else {
        add_note(notes, compare_indices(work.page, indices, "Pillow's file"));
    }
    // The entry count is looked at only if the description succeeded. A different count is
    // reported as a fact about the file, without the WRONG mark that differing indices get.
    if (described == BMP_OK && description.palette_entries != work.page.palette_entries) {
        add_note(notes, "Pillow's file holds " + std::to_string(description.palette_entries) +
                            " palette entries, not " + std::to_string(work.page.palette_entries));
    }
    for (const bool into_memory : {false, true}) {
        contender timed{into_memory ? "Pillow into io.BytesIO" : "Pillow into the file",
                        [] { return false; }};
        // `held` is taken by reference; it belongs to measure_palette_cases, which keeps it
        // through all the cases.
        timed.timed_run = [&pillow, &held, &work, into_memory](int calls) {
            return pillow.time_index_saves(held, into_memory, work.saved_path, calls);
        };
        contenders.push_back(
            {into_memory ? table::memory : table::files, pillow_column, std::move(timed)});
    }
}

// --- One line of each table ---------------------------------------------

measured_line heading(const std::string& page_name, const palette_work& work,
                      const palette_case& each, bool judged, bool from_file, std::string note) {
    // Fills the fields that do not come from timing. It is called twice a case, once per table,
    // and the two lines differ in their goal and their note.
    measured_line line;
    line.image = page_name;
    line.depth = palette_bits;
    line.operation = each.op == operation::load ? "load" : "save";
    line.kind = each.file;
    line.layout = each.op == operation::load ? "INDEX" : "";
    // A save is measured by the bytes it writes and a load by the bytes it reads, so the two may
    // differ for the same kind of file.
    const std::size_t file_bytes = each.op == operation::save
                                       ? work.saved_file(each.run_length).size()
                                       : work.load_file(each.run_length).size();
    // Megabytes are 10^6 bytes. A page of 2480 by 3508 at one byte an index makes 8,699,840 bytes,
    // or about 8.7 MB of indices.
    line.megabytes = static_cast<double>(file_bytes) / 1e6;
    line.indices_megabytes = static_cast<double>(work.capacity) / 1e6;
    line.judged = judged;
    // Memory lines and coded files get no ratio goal.
    if (from_file && !each.run_length) {
        line.goal = each.op == operation::load ? load_goal : save_goal;
    }
    // The rate goal is set without regard to `from_file`, so it stands in both tables.
    if (each.op == operation::save && each.run_length) {
        line.least_indices_rate = least_coded_save_rate;
    }
    line.note = std::move(note);
    return line;
}

std::string file_limit_note(const palette_case& each) {
    // The texts have to follow what the limits do: these describe file_load_limit and the "limit"
    // contender of save_contenders.
    if (each.op == operation::save) {
        return "limit: write() of the same bytes into a new file";
    }
    return each.run_length ? "limit: read() of the file + memset of the output"
                           : "limit: read() of the file into the output buffer";
}

std::string memory_limit_note(const palette_case& each) {
    if (each.op == operation::save) {
        return "limit: memcpy of the same bytes";
    }
    // These describe memory_load_limit and have to change along with it.
    return each.run_length
               ? "limit: one read-only pass over the file's bytes + memset of the output"
               : "limit: memcpy of the file's bytes";
}

// One vector for each printed table; every measured case adds to both.
struct palette_lines {
    std::vector<measured_line> files;
    std::vector<measured_line> memory;
};

// Measures one case for both tables: checks this build's results, gathers the contenders, then
// times them in shared rounds. What Pillow did is gathered as notes on the way and added to both
// lines.
void measure_case(const std::string& page_name, const palette_work& work, const palette_case& each,
                  int rounds, bool judged, const palette_extras& extras, const held_indices& held,
                  palette_lines& lines) {
    std::vector<placed_contender> contenders;
    std::string peer_notes;
    // Folds "not given" and "not available" into one null pointer, so the code below has a single
    // test to make.
    pillow_peer* const pillow =
        extras.pillow != nullptr && extras.pillow->available() ? extras.pillow : nullptr;
    // The bytes a save's limit writes, on a page as the caller's indices are.
    const page_buffer written =
        on_a_page(each.op == operation::save ? work.saved_file(each.run_length)
                                             : std::vector<std::uint8_t>{});
    if (each.op == operation::load) {
        // The check comes before the contenders are built, and so before their timing.
        check_palette_loads(work, each.run_length, extras);
        contenders = load_contenders(work, each, extras);
        if (pillow != nullptr) {
            add_pillow_loads(work, each, *pillow, contenders, peer_notes);
        }
    } else {
        check_palette_saves(work, each.run_length, extras);
        contenders = save_contenders(work, each, written, extras);
        // Pillow takes part in plain saves only. For coded ones a note explains the empty column,
        // and without Pillow nothing is noted here.
        if (pillow != nullptr && !each.run_length) {
            add_pillow_saves(work, *pillow, held, contenders, peer_notes);
        } else if (pillow != nullptr) {
            add_note(peer_notes, "Pillow writes no RLE (its BMP files are BI_RGB only)");
        }
    }
    std::string file_note = file_limit_note(each);
    std::string memory_note = memory_limit_note(each);
    // The limit's text is already in place, so Pillow's notes follow it after a semicolon.
    add_note(file_note, peer_notes);
    add_note(memory_note, peer_notes);
    // Each save makes a new file, as the classic saves do.
    const std::string& saved_path = work.saved_path;
    // The callback removes the shared save path; for a load there is no such file, and std::remove
    // then just returns an error that nobody reads.
    time_lines(
        contenders, rounds, 1, [&saved_path] { std::remove(saved_path.c_str()); },
        heading(page_name, work, each, judged, true, file_note),
        heading(page_name, work, each, judged, false, memory_note), lines.files, lines.memory);
    // The last save of the rounds leaves its file behind, and this clears it away.
    std::remove(saved_path.c_str());
}

// The inputs are needed by all the later steps, so a write that fails ends in fail() and not in a
// returned status.
void write_file(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    if (!write_whole_file(path, bytes, size)) {
        fail("cannot write " + path);
    }
}

}  // namespace

void measure_palette_cases(const std::string& folder, bool short_mode, int rounds,
                           const std::function<bool(const std::string&)>& wanted,
                           const palette_extras& extras) {
    // An A4 page at 300 dpi; the short run's stand-in takes no time.
    const std::string page_name = short_mode ? "310x438" : "A4";
    // Choosing comes first because drawing and coding a full page takes time; with nothing chosen,
    // no file is written and no table is printed.
    std::vector<const palette_case*> chosen;
    for (const palette_case& each : all_cases) {
        if (wanted(case_name(page_name, each))) {
            chosen.push_back(&each);
        }
    }
    if (chosen.empty()) {
        return;
    }
    // A4 is 210 by 297 mm, which at 300 dpi is 2480 by 3508 pixels. The small page has an eighth
    // of that width and height, so about 1/64 of the pixels.
    const palette_work work(short_mode ? draw_text_page(310, 438) : draw_text_page(2480, 3508),
                            folder, page_name);
    // Both files are written whichever cases were chosen, and before any case is measured, since
    // the loads open them by path.
    write_file(work.plain_path, work.plain_file.data(), work.plain_file.size());
    write_file(work.coded_path, work.coded_file.data(), work.coded_file.size());
    // Pillow's saves take the indices and the palette from files, read once.
    const held_indices held{folder + "/palette-indices.raw", folder + "/palette-entries.raw",
                            work.page.width, work.page.height};
    // Raw bytes without a header, which is why `held` carries the width and height next to the
    // paths.
    write_file(held.indices_path, work.page.indices.data(), work.page.indices.size());
    write_file(held.palette_path, work.page.palette.data(), work.page.palette.size());

    palette_lines lines;
    for (const palette_case* each : chosen) {
        // Only the full run is judged against the goals; the small page's lines are passed with
        // judged false.
        measure_case(page_name, work, *each, rounds, !short_mode, extras, held, lines);
    }
    // These four inputs are shared by all the cases, so they are removed only after the last one.
    // The saved file is cleared by measure_case itself.
    for (const std::string& path :
         {work.plain_path, work.coded_path, held.indices_path, held.palette_path}) {
        std::remove(path.c_str());
    }

    const bool pillow_there = extras.pillow != nullptr && extras.pillow->available();
    // Left empty when Pillow took part; otherwise it gives the reason, or "not started" when there
    // was no peer object to ask.
    const std::string pillow_absent =
        pillow_there
            ? ""
            : "Pillow: absent (" +
                  (extras.pillow != nullptr ? extras.pillow->status() : "not started") + ")";
    const bool with_other = extras.other_save != nullptr;
    std::printf(
        "\n#### Palette images: read_BMP_image into BMP_LAYOUT_INDEX and save_BMP_indexed, "
        "timed in the same rounds as their limits and Pillow's mode \"P\"\n\n");
    // Printing waits until all the cases are done, so that each table comes out whole.
    print_palette_table(lines.files, pillow_absent, with_other);
    std::printf(
        "\n#### The same in memory (read_BMP_image_mem, save_BMP_indexed_mem), in the same "
        "rounds\n\n");
    print_palette_table(lines.memory, pillow_absent, with_other);
}

}  // namespace bench
