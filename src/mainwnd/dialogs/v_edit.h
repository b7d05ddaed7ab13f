#pragma once
// VEdit: the dialogs' one-line edit box — a real child window of a skinned dialog, found by
// its control id, with the dialogs' gray text on a white ground.
#include <QLineEdit>

class VEdit : public QLineEdit {
public:
    // A child of `parent` (the dialog's view) with the control id the layout's "realwnd"
    // element places; `fontCode` is a code of the skin's font pool.
    VEdit(QWidget* parent, int controlId, unsigned fontCode = 0);
};
