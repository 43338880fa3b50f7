// main.cpp - panelsim.exe: the panel simulator's command line.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "panelsim.h"

int main(int argc, char** argv) {
    // Plain \n line ends: the output is read on Linux through Wine as often as on Windows.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const int code = RunPanelsim(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    return code;
}
