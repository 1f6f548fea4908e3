/*
 * Hands the command line to cliMain and exits with its result.
 */
#include "app/cli.h"

int main(int argc, char** argv) {
  return gz::cliMain(argc, argv);
}
