// A gtest fixture with its own connection to the X server that the test
// command starts (xvfb-run). Xlib is not included here (its macros would break
// gtest's names): `Display*` of the tests is this `_XDisplay*`.
#pragma once

#include <gtest/gtest.h>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's Display

namespace kivo::testing {

// Opens the connection before each test (a test fails when there is no X
// server) and closes it after, once GL::Shutdown has let go of what kivo
// held on it.
class X11DisplayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    _XDisplay* display_ = nullptr;
};

} // namespace kivo::testing
