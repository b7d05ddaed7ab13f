#pragma once
// The fixture of the desktop tests: the shared desktop, one program under test at a time
// with its output in a file, its windows, and screenshots checked against the reviewed
// reference pictures in tests/e2e/reference.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/desktop.h"
#include "support/temp_dir.h"

namespace e2etest {

inline std::string BinaryDir() {
    const char* dir = std::getenv("PATCHDESK_BINARY_DIR");
    return dir ? dir : ".";
}
inline std::string SourceDir() {
    const char* dir = std::getenv("PATCHDESK_SOURCE_DIR");
    return dir ? dir : ".";
}
// A test program built beside the tests.
inline std::string TestProgram(const std::string& name) { return BinaryDir() + "/tests/" + name; }
// A program of the product.
inline std::string Program(const std::string& name) { return BinaryDir() + "/bin/" + name; }

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = testsupport::Desktop::Shared();
        ASSERT_NE(desktop_, nullptr);
    }
    void TearDown() override { program_.reset(); }

    // Starts a program on the desktop (the one before it is ended first).
    void Launch(const std::vector<std::string>& argv, std::vector<std::string> env = {}) {
        program_.reset();
        output_ = dir_ / ("output-" + std::to_string(++launches_) + ".txt");
        std::vector<std::string> all = desktop_->Env();
        all.insert(all.end(), env.begin(), env.end());
        program_ = std::make_unique<testsupport::Child>(argv, output_, all);
    }
    // The program's visible window with the title; a test failure when none comes.
    testsupport::Desktop::WindowId WaitWindow(const std::string& titleRegex) {
        auto w = desktop_->WaitForWindow(program_->pid(), titleRegex);
        if (!w) ADD_FAILURE() << "no window " << titleRegex << "; output:\n" << testsupport::ReadFile(output_);
        return w.value_or(0);
    }
    // Screenshots the window and compares it with tests/e2e/reference/<reference>.
    void ExpectLooksLike(testsupport::Desktop::WindowId window, const std::string& reference) {
        const std::string shots = BinaryDir() + "/tests/e2e-shots/";
        testsupport::RunProgram({"/bin/mkdir", "-p", shots});
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string shot = shots + info->test_suite_name() + "." + info->name() + "-" + reference;
        ASSERT_TRUE(desktop_->Screenshot(window, shot));
        EXPECT_TRUE(testsupport::MatchesReference(shot, SourceDir() + "/tests/e2e/reference/" + reference));
    }

    testsupport::Desktop* desktop_ = nullptr;
    testsupport::TempDir dir_;
    std::string output_;
    std::unique_ptr<testsupport::Child> program_;
    int launches_ = 0;
};

}  // namespace e2etest
