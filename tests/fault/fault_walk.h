// The fixture of every fault walk: a scratch folder for the files walked,
// and the platform layer disarmed after each test, whatever it left armed.
#pragma once

#include <gtest/gtest.h>

#include "fault/fault_platform.h"
#include "support/scratch_dir.h"

namespace tavbmp::test {

class fault_walk : public ::testing::Test {
protected:
    void TearDown() override { fault::reset(); }
    scratch_dir dir;
};

}  // namespace tavbmp::test
