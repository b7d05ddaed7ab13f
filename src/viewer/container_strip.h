#pragma once
// CContainerStrip: a thin bar at the bottom of a container for what the page area itself
// cannot say: the search field of Ctrl+F, and the state of a download. Hidden when idle.
#include <functional>

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace viewer {

class CContainerStrip : public QWidget {
public:
    static constexpr int kHeight = 30;

    explicit CContainerStrip(QWidget* parent);

    // The search field, focused; its text is searched as it is typed and with Enter.
    void ShowFind();
    void HideFind();
    bool FindShown() const;
    // A download: its progress (total 0 when unknown), then its end.
    void ShowProgress(const QString& name, qint64 received, qint64 total);
    void ShowMessage(const QString& text);

    // Search for the text (backward with Shift+Enter); empty ends the search.
    std::function<void(const QString& text, bool backward)> onFind;
    // The strip showed or went (the page area takes the rest).
    std::function<void()> onVisibilityChanged;

private:
    void UpdateVisibility();

    QLineEdit* find_;
    QLabel* label_;
    QProgressBar* progress_;
    QToolButton* close_;
};

}  // namespace viewer
