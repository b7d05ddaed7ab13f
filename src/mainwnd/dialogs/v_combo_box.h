#pragma once
// VComboBox: the settings dialog's drop-down — a self-drawn field with an arrow box that
// opens a VComboBoxPopList of its items below itself. Items are (value, display) pairs;
// a pair whose value or display text is already there (case ignored) is refused. By
// keyboard: Alt+Down or F4 opens the list, the arrows, Home and End change the choice.
#include <functional>
#include <QString>
#include <QWidget>
#include <vector>

class VComboBoxPopList;

class VComboBox : public QWidget {
public:
    VComboBox(QWidget* parent, int controlId);
    ~VComboBox() override;

    bool AddItem(const QString& display, const QString& value);
    void SetCurSel(int index);
    int GetCurSel() const { return current_; }
    QString GetCurText() const { return DisplayText(current_); }
    int Count() const { return static_cast<int>(items_.size()); }
    QString DisplayText(int index) const;
    int RowHeight() const { return height(); }

    // Told after the user picked a row: (control id, new index). The settings dialog
    // does not listen; other owners may.
    std::function<void(int controlId, int index)> onSelectionChanged;

    // From the popup: the user picked a row.
    void OnPopupSelect(int index);
    bool IsPopupOpen() const;

    static constexpr QRgb kFrameColor = 0x76848F;     // RGB(118,132,143)
    static constexpr QRgb kDisabledColor = 0xDCDCDC;  // RGB(220,220,220)
    static constexpr QRgb kHighlightColor = 0xE6F6E9; // RGB(230,246,233)

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct Item {
        QString value;
        QString display;
    };
    std::vector<Item> items_;
    int current_ = -1;
    int controlId_;
    VComboBoxPopList* popup_ = nullptr;
};
