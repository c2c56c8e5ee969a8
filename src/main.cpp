/*
 * Hands control to lib::run, which ends the process without returning.
 */
#include "lib.hpp"

int main() {
    lib::run();
}
