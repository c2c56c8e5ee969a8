// The Windows entry point of the GUI program (linked with -municode -mwindows). The program
// reads nothing from its command line.

#include "lib.hpp"

int wmain() {
    lib::run();
}
