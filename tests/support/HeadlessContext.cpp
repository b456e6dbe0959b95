#include "support/HeadlessContext.hpp"

namespace kivo::testing {

HeadlessTest::HeadlessTest(std::int32_t width, std::int32_t height) : window_(width, height) {}

void HeadlessTest::SetUp() {
    init_ = GL::Init(window_.Handle());
    ASSERT_NE(init_[0], 0) << "GL::Init could not make the context current";
    ASSERT_NE(init_[1], 0) << "GL::Init could not create a context";
}

} // namespace kivo::testing
