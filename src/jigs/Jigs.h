// SPDX-License-Identifier: MIT
#pragma once

#include "registers/RegisterWindow.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

namespace usagelist {
class Model;
}

// The jigs register: one jig at a time (identity, location, description, the part numbers it serves and comments),
// beside the usage list that tells which jig serves which part.
class Jigs : public RegisterWindow {
    Q_OBJECT
public:
    Jigs(Shell& shell, Dialogs& dialogs, QWidget* parent = nullptr);
    ~Jigs() override;

    void txtJigID_Click() { identityField_Click(); }
    void comJigs_Click(int index) { identityList_Click(index); }
    void cmdRefreshList_Click();
    // A line of the usage list clicked: the display view shows its jig; no stamp is taken or let go.
    void lstParts_Click(int row);

    // Left side, each field with the most characters its column takes
    QLineEdit* txtJigID = nullptr;
    QComboBox* comJigs = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtDescription = nullptr;
    QPlainTextEdit* txtParts = nullptr;
    QLineEdit* txtComments = nullptr;
    // Right side
    QLabel* lblHeading = nullptr;
    QListView* lstParts = nullptr;
    // Command row (Help, Add Find, Delete, Transfer Data and Close come with the register window)
    QPushButton* cmdRefreshList = nullptr;

    // Invisible: the three views over the table
    RecordView* datJigs = nullptr;
    RecordView* datJigsFind = nullptr;
    RecordView* datJigsLock = nullptr;

    // The usage list's lines, as shown.
    QStringList usageLines() const;

protected:
    // A listed identity is matched without its surrounding blanks; one deleted meanwhile is told, not re-added.
    void openChosen(const QString& entry) override;
    QString refusedIdentity(const QString& answer) const override;
    // "Add Find" lists its answer whatever happened (until the list is next filled); a refused one is not listed.
    void afterAddFind(const QString& answer) override;
    // The identity list and the usage list come from one read of the table.
    void fillLists() override;
    void afterDeleting() override;
    void transferData() override;

private:
    // The constructor's steps: the fields, the usage list and its heading, then the form beside the list over the
    // commands.
    void makeControls();
    void layOut();

    usagelist::Model* m_usage = nullptr;
};

} // namespace corvane
