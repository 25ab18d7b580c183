// Writes the fuzz targets' seed corpus into a folder per target: FOLDER/readers,
// FOLDER/memory_readers and FOLDER/image_readers (the same files), FOLDER/save
// and FOLDER/image_save.
// Usage: tavbmp_fuzz_seed_corpus FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/seed_corpus.h"

int main(int argc, char** argv) {
    using namespace tavbmp::fuzz;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root = argv[1];
    for (const auto& [folder, seeds] :
         {std::pair{"readers", reader_seeds()}, std::pair{"memory_readers", reader_seeds()},
          std::pair{"image_readers", reader_seeds()}, std::pair{"save", save_seeds()},
          std::pair{"image_save", image_save_seeds()}}) {
        fs::create_directories(root / folder);
        for (const auto& [name, content] : seeds) {
            const std::string path = (root / folder / name).string();
            std::FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr ||
                std::fwrite(content.data(), 1, content.size(), file) != content.size() ||
                std::fclose(file) != 0) {
                std::perror(path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
