// The gazehub command line: play, run, prefs dump, bench.
#pragma once

namespace gz {
int cliMain(int argc, char** argv);
}
