#pragma once

#include <QApplication>
#include <QtTest>

namespace TestSupport {
// Fails the running test on any "QObject::connect:" warning: connections are
// made by signature and only run time can tell that one of them is broken.
void installMessageHandler();
}

// QTEST_MAIN with the project's message handler installed first.
#define VELKORA_TEST_MAIN(TestObject)                                          \
    int main(int argc, char **argv)                                            \
    {                                                                          \
        TestSupport::installMessageHandler();                                  \
        QApplication app(argc, argv);                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                               \
        TestObject tc;                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                             \
        return QTest::qExec(&tc, argc, argv);                                  \
    }

// For tests that need no widgets.
#define VELKORA_TEST_CORE_MAIN(TestObject)                                     \
    int main(int argc, char **argv)                                            \
    {                                                                          \
        TestSupport::installMessageHandler();                                  \
        QCoreApplication app(argc, argv);                                      \
        TestObject tc;                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                             \
        return QTest::qExec(&tc, argc, argv);                                  \
    }
