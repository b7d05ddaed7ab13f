#pragma once
// VComboBoxPopList: the list a VComboBox opens below itself, one row per item at the
// combo's height. It closes on a pick, a click outside its rows, a right click, a loss of
// focus, or when the application loses the user's attention. The arrows move the marked row,
// Enter, Space and Alt+Up pick it, Escape and F4 close the list without a choice.
#include <QWidget>

class VComboBox;

class VComboBoxPopList : public QWidget {
public:
    explicit VComboBoxPopList(VComboBox* combo);

    void Open();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    int RowAt(QPoint pt) const;
    void Pick(int row);

    VComboBox* combo_;
    int hot_ = -1;
};
