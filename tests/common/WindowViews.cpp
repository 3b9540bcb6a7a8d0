// SPDX-License-Identifier: MIT
#include "common/WindowViews.h"

#include "registers/RegisterPrompt.h"

namespace corvane::test {

// The pointers are copied out of views, which is parented to window and so lives as long as
// window. locks points into views.
WindowViews::WindowViews(const TableInfo& table, const QString& path_, const QString& reference_, Dialogs& dialogs)
    : path(path_), reference(reference_), window(std::make_unique<QWidget>()) {
    txtId = new QLineEdit(window.get());
    views = new RegisterViews(table, txtId, window.get(), problemTeller(dialogs));
    display = views->display;
    finder = views->finder;
    lock = views->lock;
    txtLock = views->txtLock;
    txtLockedRecordID = views->txtLockedRecordID;
    locks = &views->locks();
}

// The views leave the old location first, then re-open at path with the reference.
void WindowViews::activate() {
    views->leaveFor(path);
    views->reopen(path, reference);
}

} // namespace corvane::test
