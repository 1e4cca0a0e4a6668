#include <csignal>

#include "app/run.h"

int main(int argc, char** argv) {
  // A closed standard output or peer must surface as a write error, not end
  // the program with a signal.
  std::signal(SIGPIPE, SIG_IGN);
  velstrand::app::run(argc, argv);
}
