// Runs one fuzz target over every file of a folder (its seeds and the inputs
// that once failed it) in a normal build, without libFuzzer: a file that
// brings the fault back crashes or trips a sanitizer here too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using FuzzEntry = int (*)(const uint8_t*, size_t);
using FuzzInit = int (*)(int*, char***);
struct FuzzTarget
{
    const char* name;
    FuzzEntry entry;
    FuzzInit init;
};
extern const FuzzTarget g_fuzzTargets[];
extern const size_t g_fuzzTargetCount;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <target> <folder>\n", argv[0]);
        return 2;
    }
    const FuzzTarget* target = nullptr;
    for (size_t i = 0; i < g_fuzzTargetCount; ++i) {
        if (std::strcmp(g_fuzzTargets[i].name, argv[1]) == 0)
            target = &g_fuzzTargets[i];
    }
    if (!target) {
        std::fprintf(stderr, "no fuzz target '%s'\n", argv[1]);
        return 2;
    }

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(argv[2], ec)) {
        if (item.is_regular_file())
            files.push_back(item.path());
    }
    if (ec || files.empty()) {
        std::fprintf(stderr, "no inputs in '%s'\n", argv[2]);
        return 2;
    }
    std::sort(files.begin(), files.end());
    if (target->init)
        target->init(&argc, &argv);
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{ std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        std::printf("%s\n", file.filename().c_str());
        std::fflush(stdout);
        target->entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs of %s replayed\n", files.size(), argv[1]);
    return 0;
}
