/*
 * Configures a QLineEdit once, in the constructor, with control id, pool font and colours; editing
 * itself is left to Qt.
 */
#include "mainwnd/dialogs/v_edit.h"

#include <QPalette>

#include "skin/host/bk_dialog_view.h"
#include "skin/style/bk_font_pool.h"

namespace {
constexpr QRgb kTextColor = 0x696969;
}

VEdit::VEdit(QWidget* parent, int controlId, unsigned fontCode) : QLineEdit(parent) {
    skin::CBkDialogView::SetControlId(this, controlId);
    setFont(skin::BkFontPool::Instance().Get(fontCode)->qfont);
    // Starts from the current palette so that the roles not set here keep their colours.
    QPalette p = palette();
    p.setColor(QPalette::Text, QColor(kTextColor));
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
}
