#include <sys/prctl.h>

#include <csignal>

#include "app/run.h"

int main(int argc, char** argv) {
  // A closed standard output or peer must surface as a write error, not end
  // the program with a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // A core dump would hold the vault key and decrypted secrets.
  prctl(PR_SET_DUMPABLE, 0);
  velstrand::app::run(argc, argv);
}
