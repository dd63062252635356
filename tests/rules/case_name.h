#pragma once

#include <gtest/gtest.h>

#include <string>

namespace rules_test {

// Names a table row's test after the row's own `name`, so a failure reads as
// the case it broke.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& test) {
  return std::string{test.param.name};
}

}  // namespace rules_test
