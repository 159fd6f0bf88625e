#include "qmlresources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be expanded outside any namespace.
static void initQmlQrc()
{
    Q_INIT_RESOURCE(qml);
}

namespace VelkoraQml {

void initResources()
{
    static std::once_flag once;
    std::call_once(once, initQmlQrc);
}

} // namespace VelkoraQml
