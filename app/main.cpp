// The composition root: builds the real services and starts the program.
#include "scheduler/startup.h"

int main(int argc, char** argv) { return velmora::runVelmora(argc, argv); }
