// The saving child of the kill test: saves the large and then the small sample configuration to
// the file it is given, over and over until it is killed, and creates the marker file once the
// first two saves are done. Ends with 1 when a save fails.
#include "config/save.hpp"
#include "support/config_samples.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const tarnwick::config::ConfigFilePath shared(tarnwick::path_from_text(argv[1]));
    const auto small = config_test::sample_config();
    const auto large = config_test::large_config();
    for (bool first = true;; first = false) {
        if (!save_config(shared, large).ok() || !save_config(shared, small).ok()) {
            return 1;
        }
        if (first) {
            config_test::write_bytes(tarnwick::path_from_text(argv[2]), "saved");
        }
    }
}
