// The operators against the fake interface, attached in-process.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sim/host/runtime/operators.h"
#include "tests/runtime/fake_interface.h"
#include "tests/runtime/host_services_fixture.h"

class OperatorsTest : public HostServicesTest {
 protected:
  void SetUp() override {
    HostServicesTest::SetUp();
    fake::Reset();
    const kshost::Result result = kshost::AttachInterface(fake::Init, &interface_);
    ASSERT_TRUE(result.ok()) << result.message;
  }

  FGClass& record() { return interface_->record(); }

  // Opens with the given arguments; fails the test unless the open succeeds.
  std::unique_ptr<kshost::Instance> OpenOrFail(const kshost::OpenArguments& arguments = {}) {
    std::unique_ptr<kshost::Instance> instance;
    const kshost::Result result = kshost::Open(*interface_, arguments, &instance);
    EXPECT_TRUE(result.ok()) << result.message;
    return instance;
  }

  std::unique_ptr<kshost::Interface> interface_;
};
