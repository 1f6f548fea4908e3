// The hub's text table: parsed, or refused naming the line; a refusal leaves the table empty.
#include <sstream>

#include "fuzz_support.h"
#include "shared/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  GameSettings table;
  std::string error;
  if (!table.parse(in, "texts.txt", error) &&
      (error.rfind("texts.txt:", 0) != 0 || !table.Text.empty()))
    abort();
  return 0;
}
