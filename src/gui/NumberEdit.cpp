#include "gui/NumberEdit.hpp"

#include <QLineEdit>

#include <algorithm>

namespace vx {

TNumberEdit::TNumberEdit(int value, int minimum, int maximum, int step, QWidget* parent)
    : QAbstractSpinBox(parent), FMinimum(minimum), FMaximum(maximum), FStep(step) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(true);
    setValue(value);
}

QString TNumberEdit::cleanText() const { return lineEdit()->text().trimmed(); }

bool TNumberEdit::ReadStrict(std::int32_t& value) const {
    bool ok = false;
    value = cleanText().toInt(&ok);
    return ok;
}

int TNumberEdit::value() const {
    std::int32_t v = 0;
    return ReadStrict(v) ? v : 0;
}

void TNumberEdit::setValue(int value) { lineEdit()->setText(QString::number(value)); }

void TNumberEdit::stepBy(int steps) {
    // The spinner starts from what the field holds (an empty field counts as 0) and stays in range.
    const qint64 next = qint64{value()} + qint64{steps} * FStep;
    setValue(static_cast<int>(std::clamp<qint64>(next, FMinimum, FMaximum)));
    lineEdit()->selectAll();
}

QValidator::State TNumberEdit::validate(QString& input, int&) const {
    // Any text of digits, with a sign, may be typed and stays as typed; the dialog decides.
    const QString text = input.trimmed();
    if (text.isEmpty() || text == QStringLiteral("-")) return QValidator::Intermediate;
    bool ok = false;
    text.toLongLong(&ok);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

void TNumberEdit::fixup(QString&) const {} // the text is never replaced

QAbstractSpinBox::StepEnabled TNumberEdit::stepEnabled() const {
    const int v = value();
    StepEnabled enabled = StepNone;
    if (v < FMaximum) enabled |= StepUpEnabled;
    if (v > FMinimum) enabled |= StepDownEnabled;
    return enabled;
}

}  // namespace vx
