// SPDX-License-Identifier: MIT
// The register file held by another process beyond the busy timeout: another program's exclusive transaction in
// the sqlite3 shell. (Missing, empty, random, truncated, Jet .mdb, read-only, a missing folder, a newer version and
// a lock held by a connection of the same process: tests/store/tst_register.)

#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "registers/RegisterPrompt.h"
#include "registers/RegisterViews.h"
#include "records/RecordView.h"

#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

using namespace corvane;
using namespace corvane::test;

namespace {

// The sqlite3 shell holding an exclusive transaction on the file until it is stopped.
class ShellHolder {
public:
    explicit ShellHolder(const QString& path) {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty())
            return;
        m_process.start(shell, {path});
        m_process.write("BEGIN EXCLUSIVE;\n.print held\n");
        while (!m_process.readAllStandardOutput().contains("held") && m_process.waitForReadyRead(10000)) {
        }
    }
    ~ShellHolder() { release(); }
    bool holding() const { return m_process.state() == QProcess::Running; }
    // Ends the shell: its transaction rolls back.
    void release() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("ROLLBACK;\n.quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

} // namespace

class TestBadRegister : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setBusyTimeout(std::chrono::milliseconds(300)); }
    void lockedByAnotherProcess_toldAndNothingWritten();
};

void TestBadRegister::lockedByAnotherProcess_toldAndNothingWritten() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1")});
    const QByteArray before = fileBytes(path);
    ShellHolder holder(path);
    QVERIFY2(holder.holding(), "the sqlite3 shell is needed (scripts/setup installs it)");

    const LocationCheck found = checkLocation(path);
    QCOMPARE(found.kind, Location::Unreadable);
    QVERIFY2(found.message.contains(path) && found.message.contains(QStringLiteral("locked")),
             qPrintable(found.message));

    // A register window's activation: one message, no rows, nothing written; its commands say why.
    ScriptedDialogs dialogs;
    QWidget window;
    auto* identity = new QLineEdit(&window);
    RegisterViews views(gaugesTable(), identity, &window, problemTeller(dialogs));
    dialogs.answerOk(2);
    QVERIFY(!views.activate(home.files(), dialogs));
    QVERIFY(!views.ensureAvailable(dialogs));
    CORVANE_VERIFY_DIALOGS(dialogs);
    QCOMPARE(dialogs.messageTexts(), (QStringList{found.message, found.message}));
    QVERIFY(views.display->eof());
    QCOMPARE(identity->text(), QString());

    // Free again, the next activation opens the register and shows the first set.
    holder.release();
    QCOMPARE(fileBytes(path), before);
    QVERIFY(views.activate(home.files(), dialogs));
    QCOMPARE(identity->text(), QStringLiteral("G-1"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

QTEST_MAIN(TestBadRegister)
#include "tst_bad_register.moc"
