#include "testsupport.h"

#include <cstdio>

namespace {
QtMessageHandler previousHandler = nullptr;

void failOnBrokenConnect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QObject::connect:"))) {
        std::fprintf(stderr, "FAIL: broken signal/slot connection: %s\n", qPrintable(message));
        std::fflush(stderr);
        // QFAIL cannot be used outside a test function; abort so no run passes with a dead wire.
        std::abort();
    }
}
}

void TestSupport::installMessageHandler()
{
    previousHandler = qInstallMessageHandler(failOnBrokenConnect);
}
