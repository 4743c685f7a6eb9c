// Process entry: everything happens in run_app.
#include "lib/run_app.hpp"

int main() {
    tarnwick::host::run_app();
}
