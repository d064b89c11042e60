#include "kqresources.h"

// Q_INIT_RESOURCE declares a function and must stand outside any namespace.
static void initKqNotebookResource()
{
    Q_INIT_RESOURCE(kqnotebook);
}

namespace KqResources
{

void init()
{
    initKqNotebookResource();
}

QIcon appIcon()
{
    // Each size is decoded as it is added; the application and each window share one set.
    static const QIcon icon = [] {
        init();
        QIcon sizes;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            sizes.addFile(QStringLiteral(":/icons/kqnotebook_%1.png").arg(size), QSize(size, size));
        return sizes;
    }();
    return icon;
}

} // namespace KqResources
