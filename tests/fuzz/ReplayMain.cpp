// A fuzz target without libFuzzer: runs it once over its committed corpus, so that a target
// that no longer builds, or an input that once kept every invariant and now breaks one, fails
// the ordinary test run. A broken invariant aborts, as it does under libFuzzer.
//   fuzz_<name> CORPUS_ROOT
// reads every file in CORPUS_ROOT/fuzz_<name> and in the folders of its locale variants,
// CORPUS_ROOT/fuzz_<name>@<locale>. A target's checks follow the locale it finds, and here,
// as under libFuzzer, that is the C locale.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Not every target has one.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

bool isCorpusOf(const fs::path& folder, const std::string& target) {
    const std::string name = folder.filename().string();
    return name == target || name.rfind(target + "@", 0) == 0;
}

// The inputs in a stable order, so that a failure names the same file every run.
std::vector<fs::path> corpusFiles(const fs::path& root, const std::string& target) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
        if (!folder.is_directory() || !isCorpusOf(folder.path(), target))
            continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
            if (file.is_regular_file())
                files.push_back(file.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_ROOT\n", argv[0]);
        return 2;
    }
    const std::string target = fs::path(argv[0]).filename().string();
    const fs::path root = argv[1];
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        std::fprintf(stderr, "%s: no corpus folder %s\n", target.c_str(), root.c_str());
        return 1;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    const std::vector<fs::path> files = corpusFiles(root, target);
    if (files.empty()) {
        std::fprintf(stderr, "%s: no inputs in %s\n", target.c_str(), root.c_str());
        return 1;
    }
    for (const fs::path& file : files) {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            std::fprintf(stderr, "%s: cannot read %s\n", target.c_str(), file.c_str());
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(stream),
                                      std::istreambuf_iterator<char>()};
        // Named before it runs: an abort leaves the culprit as the last line.
        std::fprintf(stderr, "%s\n", file.filename().c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: %zu inputs, every invariant kept\n", target.c_str(), files.size());
    return 0;
}
