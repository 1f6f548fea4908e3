// Numbers in an input file: what fits is read exactly, what does not is an error naming the
// action, never a wrapped or undefined value.
#include "app/input_script.h"

#include <gtest/gtest.h>

#include <limits>

namespace gz {
namespace {

// The argument is pasted in as raw JSON text, so a number reaches the parser digit for digit. The
// call is the second action, which is why its errors must begin with "action 1: ".
std::string callWith(const std::string& arg) {
  return R"([{"at": 0, "gear": true}, {"at": 1, "call": "C#K.Op", "arg": )" + arg + "}]";
}

TEST(InputScript, IntegerArgumentsOutsideThirtyTwoBitsAreRejected) {
  // 4294967306 is 2^32 + 10, so cutting it to 32 bits would give a believable 10. 2147483648 and
  // -2147483649 lie one step past each end of int32_t, and the last two sit at the ends of the
  // 64-bit types.
  for (const char* arg : {"4294967306", "2147483648", "-2147483649", "18446744073709551615",
                          "-9223372036854775808"}) {
    std::vector<InputAction> actions;
    std::string error;
    EXPECT_FALSE(parseInputScript(callWith(arg), actions, error)) << arg;
    EXPECT_EQ(error.rfind("action 1: ", 0), 0u) << error;
    EXPECT_NE(error.find(arg), std::string::npos) << error;
  }
  for (const auto& [arg, want] :
       {std::pair{"2147483647", std::numeric_limits<int32_t>::max()},
        std::pair{"-2147483648", std::numeric_limits<int32_t>::min()}, std::pair{"10", 10}}) {
    std::vector<InputAction> actions;
    std::string error;
    ASSERT_TRUE(parseInputScript(callWith(arg), actions, error)) << error;
    ASSERT_TRUE(actions[1].arg.has_value());
    EXPECT_EQ(actions[1].arg->kind, Arg::Kind::Int);
    EXPECT_EQ(actions[1].arg->i, want);
  }
}

TEST(InputScript, NumbersTooLargeForAFloatAreRejected) {
  // 1e39 fits a double but not a float, whose largest value is about 3.4028e38. The range must
  // therefore be checked before narrowing; 3.4e38 below is just inside it.
  for (const std::string& text :
       {callWith("1e300"), std::string(R"([{"at": 1, "accel": [0, 1e39, 0]}])"),
        std::string(R"([{"at": 1, "gyro": [0, 0, -1e300, 1]}])")}) {
    std::vector<InputAction> actions;
    std::string error;
    EXPECT_FALSE(parseInputScript(text, actions, error)) << text;
    EXPECT_NE(error.find("action "), std::string::npos) << error;
  }
  std::vector<InputAction> actions;
  std::string error;
  ASSERT_TRUE(parseInputScript(callWith("3.4e38"), actions, error)) << error;
  EXPECT_FLOAT_EQ(actions[1].arg->f, 3.4e38f);
}

}  // namespace
}  // namespace gz
