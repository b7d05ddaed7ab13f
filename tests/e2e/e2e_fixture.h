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
        const std::string shot = ShotPath(reference);
        ASSERT_TRUE(desktop_->Screenshot(window, shot));
        EXPECT_TRUE(testsupport::MatchesReference(shot, SourceDir() + "/tests/e2e/reference/" + reference));
    }
    // The same for a part of the window (client coordinates): a small change there, such as
    // one cell's text, is then no small part of the picture.
    void ExpectPartLooksLike(testsupport::Desktop::WindowId window, int x, int y, int width, int height,
                             const std::string& reference, double maxFraction = 0.01) {
        const std::string shot = ShotPath(reference), whole = dir_ / "whole.png";
        ASSERT_TRUE(desktop_->Screenshot(window, whole));
        const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
                                 "+" + std::to_string(y);
        ASSERT_EQ(testsupport::RunTool({"convert", whole, "-crop", crop, "+repage", "png:" + shot}).status, 0);
        EXPECT_TRUE(testsupport::MatchesReference(shot, SourceDir() + "/tests/e2e/reference/" + reference, maxFraction));
    }
    // Where a screenshot is kept for review: tests/e2e-shots/<suite>.<test>-<reference>.
    static std::string ShotPath(const std::string& reference) {
        const std::string shots = BinaryDir() + "/tests/e2e-shots/";
        testsupport::RunProgram({"/bin/mkdir", "-p", shots});
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return shots + info->test_suite_name() + "." + info->name() + "-" + reference;
    }

    // Clicks into a box of the window and types the text there.
    bool TypeAt(testsupport::Desktop::WindowId window, int x, int y, const std::string& text) {
        return desktop_->Click(window, x, y) &&
               testsupport::RunTool({"xdotool", "type", "--delay", "2", text}, desktop_->Env()).status == 0;
    }
    // Compares the window with its reference once it has been painted: a window just shown
    // may still be blank, so the picture must have settled (two shots alike, not one color).
    void ExpectSettledLooksLike(testsupport::Desktop::WindowId window, const std::string& reference) {
        const std::string a = dir_ / "settle-a.png", b = dir_ / "settle-b.png";
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            if (!desktop_->Screenshot(window, a) || !desktop_->Screenshot(window, b)) return false;
            const std::string colors = testsupport::RunTool({"identify", "-format", "%k", a}).output;
            return testsupport::Desktop::DifferingPixels(a, b, 0) == 0 && std::atol(colors.c_str()) > 1;
        })) << "the window's picture did not settle";
        ExpectLooksLike(window, reference);
    }

    testsupport::Desktop* desktop_ = nullptr;
    testsupport::TempDir dir_;
    std::string output_;
    std::unique_ptr<testsupport::Child> program_;
    int launches_ = 0;
};

}  // namespace e2etest
