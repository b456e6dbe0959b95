// The exact text of each refusal of the matrix operations: the operation,
// "(): ", then what is wrong. The text is part of the interface (callers log
// it, tests of other programs compare it), so it is written out here in full.
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "MatrixTesting.hpp"

using kivo::KIVO;
using kivo::Matrix4x4;
using kivo::testing::Marked;
using kivo::testing::Null;

namespace {

struct Case {
    std::function<void()> call;
    const std::type_info& type;
    const char* what;
};

} // namespace

TEST(RefusalMessages, NameTheOperationAndWhatIsWrong) {
    const std::vector<float> m = Marked(16);
    const std::vector<float> shortInput = Marked(9);
    std::vector<float> dst = Marked(16);
    std::vector<float> shortDst = Marked(5);
    const Case cases[] = {
        {[&] { KIVO::Multiply(m, Null(), dst); }, typeid(std::invalid_argument),
         "KIVO::Multiply(): val2 is null"},
        {[&] { KIVO::Multiply(shortInput, m, dst); }, typeid(std::out_of_range),
         "KIVO::Multiply(): val1 has 9 elements, needs 16"},
        {[&] { KIVO::Multiply(m, m, shortDst); }, typeid(std::out_of_range),
         "KIVO::Multiply(): dst has 5 elements, needs 16"},
        {[&] { KIVO::Translate(1, 2, 3, shortDst); }, typeid(std::out_of_range),
         "KIVO::Translate(): src has 5 elements, needs 16"},
        {[&] { KIVO::RotateX(1, shortDst); }, typeid(std::out_of_range),
         "KIVO::RotateX(): src has 5 elements, needs 16"},
        {[&] { KIVO::Identity(shortDst); }, typeid(std::out_of_range),
         "KIVO::Identity(): dst has 5 elements, needs 16"},
        {[&] { KIVO::LookAt(0, 0, 1, 0, 0, 0, 0, 1, 0, Null()); }, typeid(std::invalid_argument),
         "KIVO::LookAt(): dst is null"},
        {[&] { KIVO::Ortho(-1, 1, -1, 1, 1, 2, shortDst); }, typeid(std::out_of_range),
         "KIVO::Ortho(): dst has 5 elements, needs 16"},
        {[&] { KIVO::Inverse(shortInput, dst); }, typeid(std::out_of_range),
         "KIVO::Inverse(): src has 9 elements, needs 16"},
        {[&] { KIVO::Inverse(m, shortDst); }, typeid(std::out_of_range),
         "KIVO::Inverse(): dst has 5 elements, needs 16"},
        {[&] { KIVO::CreateMatrix4x4(shortInput); }, typeid(std::out_of_range),
         "KIVO::CreateMatrix4x4(): src has 9 elements, needs 16"},
        {[&] { KIVO::Perspective(0, 1, 1, 10, dst); }, typeid(std::out_of_range),
         "KIVO::Perspective(): fovy must be greater than 0 and less than 180 degrees"},
        {[&] { KIVO::Perspective(45, 1, 0, 10, dst); }, typeid(std::out_of_range),
         "KIVO::Perspective(): zNear must be greater than 0"},
        {[&] { KIVO::Perspective(45, 1, 1, 0, dst); }, typeid(std::out_of_range),
         "KIVO::Perspective(): zFar must be greater than 0"},
        {[&] { KIVO::Perspective(45, 1, 10, 1, dst); }, typeid(std::out_of_range),
         "KIVO::Perspective(): zNear must be less than zFar"},
        {[] { Matrix4x4::CreatePerspectiveFieldOfView(4, 1, 1, 10); }, typeid(std::out_of_range),
         "Matrix4x4::CreatePerspectiveFieldOfView(): fieldOfView must be greater than 0 and less "
         "than pi"},
        {[] { Matrix4x4::CreatePerspectiveFieldOfView(1, 1, -1, 10); }, typeid(std::out_of_range),
         "Matrix4x4::CreatePerspectiveFieldOfView(): nearPlaneDistance must be greater than 0"},
        {[] { Matrix4x4::CreatePerspectiveFieldOfView(1, 1, 1, -10); }, typeid(std::out_of_range),
         "Matrix4x4::CreatePerspectiveFieldOfView(): farPlaneDistance must be greater than 0"},
        {[] { Matrix4x4::CreatePerspectiveFieldOfView(1, 1, 2, 1); }, typeid(std::out_of_range),
         "Matrix4x4::CreatePerspectiveFieldOfView(): nearPlaneDistance must be less than "
         "farPlaneDistance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(typeid(e), c.type);
            EXPECT_STREQ(e.what(), c.what);
        }
    }
}
