// A number field with a spinner that keeps the text the user typed. The size fields of
// the add-image dialog read their text when a button is pressed (strictly for Preview,
// leniently for Add); a field that put its last valid number back when it lost the focus
// or took Enter would add an image with a value the user had just deleted.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>

namespace vx {

class TNumberEdit final : public QAbstractSpinBox {
public:
    TNumberEdit(int value, int minimum, int maximum, int step, QWidget* parent = nullptr);

    // The text as shown, without surrounding blanks.
    QString cleanText() const;
    // The text as a whole number: false when it is not one.
    bool ReadStrict(std::int32_t& value) const;
    // The text as a whole number, or 0 when it is not one.
    int value() const;
    void setValue(int value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int FMinimum, FMaximum, FStep;
};

}  // namespace vx
