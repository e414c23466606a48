// axure-gen: writes Axure-like prototypes, and later generations of them.
#include "CommandLine.h"
#include "PrototypeGenerator.h"

#include <iostream>

namespace {

// Printed for --help, and after every invalid-argument error.
const char* const Usage =
    "usage:\n"
    "  axure-gen --out DIR --pages N [--seed S] [--images-per-page K] [--image-kb SIZE] [--cjk]\n"
    "      writes a new prototype of N pages into DIR (K pictures of about SIZE KB per page;\n"
    "      --cjk: page names in Chinese characters with blanks)\n"
    "  axure-gen mutate --dir DIR [--change K] [--add A] [--remove R] [--seed S]\n"
    "      makes the next generation: K pages changed, A added, R removed, every time stamp renewed;\n"
    "      prints one line per page: \"changed: NAME\", \"added: NAME\" or \"removed: NAME\"\n";

int Generate(const std::vector<std::string>& args) {
    // The first list names the options that take a value, and the second names the flags that take
    // none.
    TCommandLine line(args, {"--out", "--pages", "--seed", "--images-per-page", "--image-kb"}, {"--cjk"});
    TGeneratorOptions options;
    const std::string out = line.Text("--out");
    // The default of -1 lies below the accepted minimum of 1, so a negative count marks a missing
    // --pages, which the next line rejects.
    options.Pages = static_cast<int>(line.Number("--pages", -1, 1, 1000000));
    if (options.Pages < 0) throw std::invalid_argument("--pages is required");
    // The seed defaults to 1 and is limited to the non-negative int64 range, so the cast to
    // unsigned keeps its value.
    options.Seed = static_cast<std::uint64_t>(line.Number("--seed", 1, 0, INT64_MAX));
    // Image count and size keep the defaults of TGeneratorOptions when they are not given.
    options.ImagesPerPage =
        static_cast<int>(line.Number("--images-per-page", options.ImagesPerPage, 0, 1000));
    options.ImageKB = static_cast<int>(line.Number("--image-kb", options.ImageKB, 0, 100000));
    options.Cjk = line.Has("--cjk");
    // The bytes of the argument are taken as UTF-8 when the path is built.
    TPrototypeGenerator::Generate(std::filesystem::path(std::u8string(out.begin(), out.end())), options);
    return 0;
}

int Mutate(const std::vector<std::string>& args) {
    // Each count defaults to 0, so an omitted option leaves that kind of change out.
    TCommandLine line(args, {"--dir", "--change", "--add", "--remove", "--seed"}, {});
    const std::string dir = line.Text("--dir");
    const TMutationReport report =
        TPrototypeGenerator::Mutate(std::filesystem::path(std::u8string(dir.begin(), dir.end())),
                                    static_cast<int>(line.Number("--change", 0, 0, 1000000)),
                                    static_cast<int>(line.Number("--add", 0, 0, 1000000)),
                                    static_cast<int>(line.Number("--remove", 0, 0, 1000000)),
                                    static_cast<std::uint64_t>(line.Number("--seed", 1, 0, INT64_MAX)));
    // Pages are printed grouped as changed, then added, then removed, one prefixed line each, as
    // the usage text describes.
    for (const std::string& name : report.Changed)
        std::cout << "changed: " << name << '\n';
    for (const std::string& name : report.Added)
        std::cout << "added: " << name << '\n';
    for (const std::string& name : report.Removed)
        std::cout << "removed: " << name << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --help counts only when it is the sole argument; anywhere else it reaches the option parser.
    if (args.size() == 1 && args.front() == "--help") {
        std::cout << Usage;
        return 0;
    }
    const bool mutate = !args.empty() && args.front() == "mutate";
    // The mutate word is removed so that TCommandLine sees only options.
    if (mutate) args.erase(args.begin());
    try {
        return mutate ? Mutate(args) : Generate(args);
    } catch (const std::invalid_argument& error) {
        std::cerr << "axure-gen: " << error.what() << "\n" << Usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "axure-gen: " << error.what() << "\n";
        return 1;
    }
}
