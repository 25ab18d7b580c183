// Every input that once made a fuzz target report a fault, through the same
// checks, in the normal test suite; and the seeds, which every build can run.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/fuzz_checks.h"
#include "fuzz/seed_corpus.h"
#include "support/scratch_dir.h"

namespace tavbmp::test {
namespace {

namespace fs = std::filesystem;

using check = std::string (*)(const std::uint8_t*, std::size_t, const fuzz::check_options&);

void run_folder(const char* folder, check run_check) {
    const fs::path root = fs::path(TAVBMP_FUZZ_REGRESSIONS_DIR) / folder;
    ASSERT_TRUE(fs::is_directory(root)) << root;
    scratch_dir dir;
    const fuzz::check_options every_input{dir.path("input")};  // each compared with its file
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path().filename().string().front() == '.') {
            continue;
        }
        const bytes input = read_whole_file(entry.path().string());
        const std::string finding = run_check(input.data(), input.size(), every_input);
        EXPECT_EQ(finding, "") << entry.path().filename();
    }
}

TEST(FuzzRegressions, ReaderInputs) {
    run_folder("readers", fuzz::check_readers);
}

// A file that troubled either reader is a file for the memory readers too.
TEST(FuzzRegressions, MemoryReaderInputs) {
    run_folder("memory_readers", fuzz::check_memory_readers);
    run_folder("readers", fuzz::check_memory_readers);
}

// Every file that troubled a reader is a file for the converting reader too.
TEST(FuzzRegressions, ImageReaderInputs) {
    for (const char* folder : {"image_readers", "readers", "memory_readers"}) {
        run_folder(folder, fuzz::check_image_readers);
    }
}

TEST(FuzzRegressions, SaveInputs) {
    run_folder("save", fuzz::check_save);
}

TEST(FuzzRegressions, ImageSaveInputs) {
    run_folder("image_save", fuzz::check_image_save);
}

void run_seeds(const fuzz::seed_list& seeds, check run_check) {
    scratch_dir dir;
    const fuzz::check_options every_input{dir.path("input")};
    for (const auto& [name, input] : seeds) {
        const std::string finding = run_check(input.data(), input.size(), every_input);
        EXPECT_EQ(finding, "") << name;
    }
}

TEST(FuzzSeeds, ReaderSeeds) {
    run_seeds(fuzz::reader_seeds(), fuzz::check_readers);
}

TEST(FuzzSeeds, MemoryReaderSeeds) {
    run_seeds(fuzz::reader_seeds(), fuzz::check_memory_readers);
}

TEST(FuzzSeeds, ImageReaderSeeds) {
    run_seeds(fuzz::reader_seeds(), fuzz::check_image_readers);
}

TEST(FuzzSeeds, SaveSeeds) {
    run_seeds(fuzz::save_seeds(), fuzz::check_save);
}

TEST(FuzzSeeds, ImageSaveSeeds) {
    run_seeds(fuzz::image_save_seeds(), fuzz::check_image_save);
}

// The public corpus, when it is beside the repository, through every reader check.
TEST(FuzzSeeds, BmpSuiteFiles) {
    const fs::path root(TAVBMP_BMPSUITE_DIR);
    if (!fs::is_directory(root)) {
        GTEST_SKIP() << "no BMP Suite at " << root;
    }
    fuzz::seed_list files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bmp") {
            files.emplace_back(entry.path().string(), read_whole_file(entry.path().string()));
        }
    }
    run_seeds(files, fuzz::check_readers);
    run_seeds(files, fuzz::check_memory_readers);
    run_seeds(files, fuzz::check_image_readers);
}

}  // namespace
}  // namespace tavbmp::test
