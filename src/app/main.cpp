#include "app/run.h"

int main(int argc, char** argv) { velstrand::app::run(argc, argv); }
