/*
 * Hands the arguments after the program name to the admin commands; their result is the exit
 * status.
 */
#include "AdminCommands.h"

#include <iostream>

int main(int argc, char** argv) {
    TAdminCommands commands(std::cin, std::cout, std::cerr);
    return commands.Run(std::vector<std::string>(argv + 1, argv + argc));
}
