// Process entry: everything happens in run_app.
#include "host/run_app.hpp"

int main() {
    tarnwick::host::run_app();
}
