// The list tests make real widgets and read the program's string table and skins.
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>

#include "skin/resource/skin_reload.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "mainwnd_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        skin::ReloadSkin();
        skin::LoadStringTable();
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
