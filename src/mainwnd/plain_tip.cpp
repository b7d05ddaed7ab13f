#include "mainwnd/plain_tip.h"

#include <QFontMetrics>
#include <QToolTip>

namespace mainwnd {

QString PlainTip(const std::wstring& text) {
    const QString plain = QString::fromStdWString(text);
    // Rich text is the only form whose width can be capped; escaped, nothing in the text
    // is markup.
    QString escaped = plain.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    const QFontMetrics metrics(QToolTip::font());
    if (metrics.horizontalAdvance(plain) <= kTipMaxWidth)
        return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(escaped);
    return QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>").arg(kTipMaxWidth).arg(escaped);
}

}  // namespace mainwnd
