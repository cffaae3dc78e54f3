/*
 * Passes the command line to koram::start and exits with its result.
 */
#include "frame/startup.h"

int main(int argc, char** argv) { return koram::start(argc, argv); }
