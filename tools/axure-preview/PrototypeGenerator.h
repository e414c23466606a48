#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// How a generated prototype looks. Pages get `ImagesPerPage` pictures of about `ImageKB` kilobytes each;
// with `Cjk` the page names hold Chinese characters and blanks.
struct TGeneratorOptions {
    int Pages = 10;
    std::uint64_t Seed = 1;
    int ImagesPerPage = 2;
    int ImageKB = 8;
    bool Cjk = false;
};

// What `Mutate` did, page names in the order they were handled.
struct TMutationReport {
    std::vector<std::string> Changed;
    std::vector<std::string> Added;
    std::vector<std::string> Removed;
};

// Writes prototypes laid out as Axure RP generates them, and later generations of them. The files use
// every quoting style a reader of Axure's output meets: src, href and location values in double and
// single quotes, url(...) values quoted both ways and bare, paths from the root, from the file's own
// folder and with "../" steps, external addresses and anchors that lead nowhere, page data scripts that
// list their pictures as quoted texts and ones that do not, and a generation time stamp written
// new Date(<milliseconds>) in every page data script.
class TPrototypeGenerator {
public:
    // Writes a new prototype into `dir` (created when missing; must not hold a prototype already).
    // Throws std::runtime_error with the reason on bad options or a file that cannot be written.
    static void Generate(const std::filesystem::path& dir, const TGeneratorOptions& options);

    // Makes the next generation of the prototype in `dir`: `change` pages get new content, `add` new
    // pages are appended, `remove` pages are deleted with their files (the home page is never removed),
    // and every remaining page data script gets a new time stamp, so an unchanged page differs only inside
    // new Date(...). Throws std::runtime_error before changing anything when `dir` holds no generated
    // prototype or the counts do not fit its pages.
    static TMutationReport Mutate(const std::filesystem::path& dir, int change, int add, int remove,
                                  std::uint64_t seed);

    // The page names listed by the prototype's data/document.js, in their order.
    static std::vector<std::string> ReadPageNames(const std::filesystem::path& dir);
};
