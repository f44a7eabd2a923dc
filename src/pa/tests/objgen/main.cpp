// qel-objgen: writes the QEL object or archive of a description file.
//   qel-objgen DESCRIPTION OUTPUT
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "ObjGen.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: qel-objgen DESCRIPTION OUTPUT\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in)
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        std::stringstream text;
        text << in.rdbuf();
        qelgen::writeFile(argv[2], qelgen::build(text.str()));
    } catch (const std::exception &e) {
        fprintf(stderr, "qel-objgen: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
