#include <gtest/gtest.h>
#include <ole2.h>

// The imaging, Direct2D and clipboard calls need OLE on the test thread, as in the program.
namespace {

class OleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new OleEnvironment);

}  // namespace
