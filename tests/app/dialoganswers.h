#pragma once

// Answers the modal dialogs a step opens, one answer per dialog in the order they come, from a
// timer; a dialog nobody expected is rejected and counted, so no test hangs on one.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

class DialogAnswers
{
public:
    using Answer = std::function<void(QWidget *)>;

    DialogAnswers()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }
    DialogAnswers &then(Answer answer)
    {
        answers.append(std::move(answer));
        return *this;
    }
    // A modal dialog that stays open under the ones answered (the sync dialog while its road
    // asks) is none of them.
    DialogAnswers &ignoring(QWidget *dialog)
    {
        ignored = dialog;
        return *this;
    }

    // The labels of each dialog seen, in order; a dialog's labels joined by "|".
    QStringList seen;
    int unexpected = 0;
    bool allAnswered() const { return answers.isEmpty(); }

    static QStringList labelTexts(const QWidget *dialog)
    {
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    }
    static QAbstractButton *button(const QWidget *dialog, const QString &text)
    {
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // Clicks a button once the timer has returned, so that a dialog the click opens is answered too.
    static Answer click(const QString &text, Answer inspect = nullptr)
    {
        return [text, inspect](QWidget *dialog) {
            if (inspect)
                inspect(dialog);
            QAbstractButton *b = button(dialog, text);
            if (!b) {
                qWarning().noquote() << "DialogAnswers: no button" << text << "in" << labelTexts(dialog);
                QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
                return;
            }
            QTimer::singleShot(0, b, [b] { b->click(); });
        };
    }
    static Answer escape()
    {
        return [](QWidget *dialog) {
            QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
        };
    }
    // The preset-name dialog: a name typed, then Save; an empty name cancels.
    static Answer name(const QString &name)
    {
        return [name](QWidget *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>();
            if (edit)
                edit->setText(name);
            if (name.isEmpty())
                click(QStringLiteral("Cancel"))(dialog);
            else
                click(QStringLiteral("Save"))(dialog);
        };
    }

    // A file dialog: the file's path typed into its name field, then accepted, as a user does.
    static Answer chooseFile(const QString &path)
    {
        return [path](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            auto *name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name) {
                qWarning().noquote() << "DialogAnswers: no file dialog but" << labelTexts(dialog);
                QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
                return;
            }
            QTimer::singleShot(0, files, [files, name, path] {
                name->setText(path);
                static_cast<QDialog *>(files)->accept();
            });
        };
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == current || modal == ignored)
            return;
        current = modal;
        seen << labelTexts(modal).join(QLatin1Char('|'));
        if (answers.isEmpty()) {
            ++unexpected;
            QTimer::singleShot(0, modal, [modal] { modal->close(); });
            return;
        }
        answers.takeFirst()(modal);
    }

    QTimer timer;
    QList<Answer> answers;
    QPointer<QWidget> current;
    QPointer<QWidget> ignored;
};
