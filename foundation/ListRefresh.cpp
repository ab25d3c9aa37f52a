#include "ListRefresh.h"

namespace {
NameListRefresher& refresher()
{
    static NameListRefresher instance;
    return instance;
}
} // namespace

void SetMainNameListRefresher(NameListRefresher value)
{
    refresher() = std::move(value);
}

void RefreshMainNameList(const QString& table)
{
    if (refresher())
        refresher()(table);
}
