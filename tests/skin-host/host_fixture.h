#pragma once
// Shared pieces of the host tests: a dialog that records every notification it gets, a
// test layer, and mouse and key input sent straight to a window (offscreen).
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QPoint>
#include <QWidget>

#include "skin/host/bk_dialog.h"
#include "test_button.h"
#include "test_layer.h"

namespace hosttest {

class RecordingDialog : public skin::CBkDialogImpl {
public:
    explicit RecordingDialog(const skin::BkHostOptions& options = skin::BkHostOptions::Dialog());
    skin::LRESULT OnBkNotify(skin::BkNotify& nm) override;

    // Notifications of one code (all codes when 0), element ids in order.
    std::vector<int> Ids(int code) const;
    std::vector<skin::BkNotify> notes;
    using skin::CBkDialogImpl::NotifyTable;

private:
    TestKinds kinds_;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Input delivered as the window system would deliver it to this widget.
void Press(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
void Release(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton);
void Move(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::NoButton);
void DoubleClick(QWidget* w, QPoint p);
// Two quick clicks where the window system reported the second as a plain press.
void QuickSecondPress(QWidget* w, QPoint p);
void Click(QWidget* w, QPoint p);
void Leave(QWidget* w);
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = {});

// The centre of the element with the id.
QPoint CenterOf(skin::CBkDialogView* view, int id);
// Lets queued work and layout settle.
void Settle();

}  // namespace hosttest
