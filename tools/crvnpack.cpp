// crvnpack: builds a pack archive (data file and ".lst" list) from resource files.
#include <cstdio>

#include "base/pack_builder.h"

int main(int argc, char** argv) { return RunPackBuilder(argc, argv, stdout, stderr); }
