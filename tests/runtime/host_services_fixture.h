// Every host test starts from fresh services, and leaves them fresh for the next.
#pragma once

#include <gtest/gtest.h>

#include "sim/host/runtime/host_control.h"

class HostServicesTest : public testing::Test {
 protected:
  void SetUp() override { kshost::ResetServices(); }
  void TearDown() override { kshost::ResetServices(); }
};
