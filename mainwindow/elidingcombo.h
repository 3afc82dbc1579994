#pragma once

#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>

// An instrument selector whose box is narrower than a long name: the shown name ends in "…" where
// it no longer fits, rather than being cut through a character at the box's edge. The list keeps
// the names whole; only the box's own text is shortened, so currentText() stays the name.
class ElidingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // The label is drawn a pixel in from the field on each side.
        option.currentText =
            fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(field.width() - 2, 0));
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};
