#pragma once

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QListView>
#include <QStringList>

namespace corvane::test {

// The names Qt's own file dialog lists in its folder, sorted: what the user
// sees under the chosen filter.
inline QStringList listedFiles(QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view) return {};
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

}  // namespace corvane::test
