// Process entry: hands the parsed argument vector to the launcher and returns its result.
#include "launcher/launcher.h"

int main(int argc, char** argv) { return qthost::launcher(argc, argv); }
