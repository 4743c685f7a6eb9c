// Runs a fuzz target over saved inputs without the fuzzer: every file named, and every file in
// every folder named (one that does not exist is skipped). The findings of earlier runs stay
// regression tests this way.
#include "platform/fs.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    inputs.push_back(entry.path());
                }
            }
        } else if (std::filesystem::exists(path)) {
            inputs.push_back(path);
        }
    }
    constexpr std::size_t max_input_size = std::size_t{16} << 20;
    for (const auto& input : inputs) {
        auto read = tarnwick::platform::read_file(input, max_input_size);
        if (!read) {
            std::fprintf(stderr, "%s: %s\n", input.c_str(), read.error().c_str());
            return 1;
        }
        const std::string& bytes = *read;
        std::fprintf(stderr, "%s\n", input.c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs ran\n", inputs.size());
    return 0;
}
