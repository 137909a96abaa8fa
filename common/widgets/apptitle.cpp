/*
 * Holds one process-wide title in a function-local static, built on first use.
 */
#include "apptitle.h"

namespace {
QString &storage()
{
    static QString title;
    return title;
}
} // namespace

QString AppTitle::get()
{
    return storage();
}

void AppTitle::set(const QString &title)
{
    storage() = title;
}
