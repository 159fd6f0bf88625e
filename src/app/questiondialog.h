#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The main window's small questions and notices (unsaved changes, closing, deleting a preset,
// About): a frameless box of fixed size over the centre of the main window, built anew at each
// use and run modally. Its buttons close it first and then act.
class QuestionDialog : public QDialog
{
    Q_OBJECT
public:
    QuestionDialog(QWidget *parent, const QSize &size, const QString &styleSheet);

    // A label at geometry, or at its natural size where geometry has none. Plain text only:
    // preset names come from files and are never read as markup.
    QLabel *addLabel(const QString &text, const QRect &geometry,
                     const QString &styleSheet = QStringLiteral("font: 12pt;"),
                     Qt::Alignment alignment = Qt::AlignCenter);
    // A 70 x 28 button at pos; clicked() closes the dialog, then calls slot of receiver.
    QPushButton *addButton(const QString &text, const QString &styleSheet, const QPoint &pos,
                           QObject *receiver = nullptr, const char *slot = nullptr);
};

