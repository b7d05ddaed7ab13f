#pragma once
// FilterDatePicker: a date field of the filter dialog with a calendar popup. It either shows
// a date ("yyyy-MM-dd") or, while the range is open, the text "  全部". Qt shows such a text
// only at the field's minimum date, so the field keeps the date it would show meanwhile.
#include <string>

#include <QDate>
#include <QDateEdit>

class FilterDatePicker : public QDateEdit {
public:
    FilterDatePicker(QWidget* parent, int controlId);

    // The date shown when the range is not open; an invalid date keeps the current one.
    void SetHeldDate(const QDate& date);
    // Changes what is shown without reporting a date change.
    void ShowAll(bool all);
    bool ShowsAll() const { return date() == minimumDate(); }
    // The shown date as "yyyy-MM-dd".
    std::wstring DateText() const;

    // A step (arrow keys, wheel) on an open range first brings the held date back: that
    // counts as the user's choice of a date.
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDate held_;
};
