#pragma once
// CShadowWnd: the soft shadow around a frameless window — a translucent, click-through
// top-level window a few pixels larger than its frame, kept behind it. It is made only when
// the skin "dlg_shadow" exists and a compositor can show translucency; otherwise there is
// no shadow window at all.
#include <memory>

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace skin {

class Dc;

// Paints a shadow picture itself; answers whether the default painting must still run.
class IShadowPaintHook {
public:
    virtual ~IShadowPaintHook() = default;
    virtual bool PaintShadow(Dc& dc, const QRect& rect) = 0;
};

// Whether the display shows translucent windows (a compositing manager owns its selection).
bool CompositorRunning();

class CShadowWnd : public QWidget {
public:
    using base = QWidget;
    static constexpr int kDefaultSize = 4;

    // The shadow of `frame`, or null when there is no shadow skin or no compositor.
    static std::unique_ptr<CShadowWnd> CreateFor(QWidget* frame, int size = kDefaultSize,
                                                 IShadowPaintHook* hook = nullptr);
    ~CShadowWnd() override;

    // The shadow picture for a frame of the given size (also used without a window).
    static QImage PaintShadowImage(QSize frameSize, int size, IShadowPaintHook* hook);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    CShadowWnd(QWidget* frame, int size, IShadowPaintHook* hook);
    void Follow();

    QPointer<QWidget> frame_;
    int size_;
    IShadowPaintHook* hook_;
    QImage picture_;
    QSize lastSize_;
};

}  // namespace skin
