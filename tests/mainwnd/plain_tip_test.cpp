// Row tooltips are shown as the text stands and wrap at 500 pixels.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

#include "mainwnd/plain_tip.h"

namespace {

// What Qt's tooltip makes of the tip: its text, and the width of the label it shows it in
// (a word-wrapping label for rich text, in the tooltip font).
struct Shown {
    QString text;
    int width;
};
Shown Show(const std::wstring& tip) {
    const QString html = mainwnd::PlainTip(tip);
    QTextDocument document;
    document.setHtml(html);
    QLabel label;
    label.setFont(QToolTip::font());
    label.setWordWrap(Qt::mightBeRichText(html));
    label.setText(html);
    return {document.toPlainText(), label.sizeHint().width()};
}

TEST(PlainTip, MarkupFromTheServerIsShownAsText) {
    for (const std::wstring text : {L"<img src=\"/etc/hostname\">", L"<b>KB123</b> &amp; a < b > c", L"a  b\tc"}) {
        EXPECT_EQ(Show(text).text.toStdWString(), text);
    }
}

TEST(PlainTip, ShortTipsStayOnOneLineLongOnesWrapAt500Pixels) {
    const Shown shortTip = Show(L"Windows 10 的安全更新 (KB5034441)");
    EXPECT_LT(shortTip.width, mainwnd::kTipMaxWidth);
    EXPECT_FALSE(shortTip.text.contains(QChar::LineSeparator));

    std::wstring title;
    for (int i = 0; i < 30; ++i) title += L"适用于基于 x64 的系统的安全更新 ";
    const Shown longTip = Show(title);
    EXPECT_LE(longTip.width, mainwnd::kTipMaxWidth + 20);  // the label's own margins
    EXPECT_EQ(longTip.text.simplified().toStdWString(), QString::fromStdWString(title).simplified().toStdWString());
}

}  // namespace
