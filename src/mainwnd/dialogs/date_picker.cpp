/*
 * Shows either a chosen date or, while the field is parked at its minimum date, the special text
 * of an open range. held_ carries the date across the open state: ShowAll(true) saves the shown
 * date there and ShowAll(false) puts it back. The setters here block the signals while they change
 * the date, so listeners hear of the user's edits and steps alone.
 */
#include "mainwnd/dialogs/date_picker.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QSignalBlocker>

#include "skin/host/bk_dialog_view.h"
#include "skin/style/bk_font_pool.h"

namespace {
// Stands for "no date": the earliest date the field accepts, never a patch's date.
const QDate kAllDate(1752, 9, 14);
const QString kFormat = QStringLiteral("yyyy-MM-dd");
}  // namespace

FilterDatePicker::FilterDatePicker(QWidget* parent, int controlId) : QDateEdit(parent), held_(QDate::currentDate()) {
    skin::CBkDialogView::SetControlId(this, controlId);
    setFont(skin::BkFontPool::Instance().Get(0)->qfont);
    setCalendarPopup(true);
    setDisplayFormat(kFormat);
    setSpecialValueText(QStringLiteral("  全部"));
    const QSignalBlocker quiet(this);
    setMinimumDate(kAllDate);
    setDate(held_);
    // The popup opens at the held month, not at the placeholder date of an open range.
    calendarWidget()->window()->installEventFilter(this);
}

void FilterDatePicker::SetHeldDate(const QDate& date) {
    // The placeholder is refused as well: held as a date, it would leave the field still reading
    // as open after ShowAll(false).
    if (!date.isValid() || date <= kAllDate) return;
    held_ = date;
    if (!ShowsAll()) {
        const QSignalBlocker quiet(this);
        setDate(held_);
    }
}

void FilterDatePicker::ShowAll(bool all) {
    const QSignalBlocker quiet(this);
    if (all) {
        // A second ShowAll(true) would otherwise overwrite the held date with the placeholder.
        if (!ShowsAll()) held_ = date();
        setDate(kAllDate);
    } else if (ShowsAll()) {
        setDate(held_);
    }
}

void FilterDatePicker::stepBy(int steps) {
    if (ShowsAll())
        setDate(held_);
    else
        QDateEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled FilterDatePicker::stepEnabled() const {
    // At its minimum the base class offers no step down, yet either direction must bring the held
    // date back.
    return ShowsAll() ? (StepUpEnabled | StepDownEnabled) : QDateEdit::stepEnabled();
}

std::wstring FilterDatePicker::DateText() const { return date().toString(kFormat).toStdWString(); }

bool FilterDatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && ShowsAll()) calendarWidget()->setCurrentPage(held_.year(), held_.month());
    return QDateEdit::eventFilter(watched, event);
}
