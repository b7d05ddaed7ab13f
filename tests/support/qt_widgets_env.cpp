// Test programs whose tests make real widgets (offscreen) need one widget application
// object for the whole run. A program that links this file gets it.
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>

namespace {

class QtWidgetsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "patchdesk_widget_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnv =
    ::testing::AddGlobalTestEnvironment(new QtWidgetsEnvironment);

}  // namespace
