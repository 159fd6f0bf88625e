/*
 * Builds the small modal boxes the main window asks its questions with. The constructor fixes the
 * size, drops the frame and centres the box on the parent. addLabel and addButton then place
 * children at absolute coordinates inside it.
 */
#include "questiondialog.h"

#include "presetnamedialog.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>

QuestionDialog::QuestionDialog(QWidget *parent, const QSize &size, const QString &styleSheet)
    : QDialog(parent)
{
    setMinimumSize(size);
    setFixedSize(size);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // frameGeometry is read after the fixed size is set, so the box is centred at its final size.
    move(centredOn(parent, frameGeometry().size()));
    setStyleSheet(styleSheet);
}

QLabel *QuestionDialog::addLabel(const QString &text, const QRect &geometry,
                                 const QString &styleSheet, Qt::Alignment alignment)
{
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(styleSheet);
    label->setAlignment(alignment);
    // A rectangle with zero width or height counts as empty: QRect(35, 20, 0, 0) moves the label
    // to (35, 20) and sizes it to fit its text.
    if (geometry.size().isEmpty()) {
        label->move(geometry.topLeft());
        label->adjustSize();
    } else {
        label->setGeometry(geometry);
    }
    return label;
}

QPushButton *QuestionDialog::addButton(const QString &text, const QString &styleSheet,
                                       const QPoint &pos, QObject *receiver, const char *slot)
{
    auto *button = new QPushButton(text, this);
    button->setStyleSheet(styleSheet);
    button->setGeometry(QRect(pos, QSize(70, 28)));
    // A button that leaves the box open would leave the user without a way out.
    if (!connect(button, SIGNAL(clicked()), this, SLOT(close())))
        qWarning() << "QuestionDialog: the button" << text << "cannot close its box";
    // With no receiver or no slot, the button only closes the box.
    if (receiver && slot && !connect(button, SIGNAL(clicked()), receiver, slot))
        qWarning() << "QuestionDialog: the button" << text << "is not wired";
    return button;
}
