// SPDX-License-Identifier: MIT
// One workstation in a process of its own, for tst_processes. It reads its lock reference and register location
// from the home folder it is given, answers every prompt as a user at the workstation would, and prints what it
// was told ("told: ...") as it goes, so that a workstation killed in the middle has said what it had reached.
//
//   processes_worker stress <home> <seconds> <seed> <log> [fault]
//       Works on both registers for that long: opens rows under the lock, edits fields, stamps calibration dates,
//       increments use counts, adds and deletes rows, and logs each of them with the time (see tst_processes).
//       A fault, for showing that tst_processes' checker finds one, makes this workstation misbehave:
//         take-held-rows  opens rows other workstations hold, after blanking their stamp with a plain UPDATE, as a
//                         stamp written without its condition would take them
//         unsaved-edits   logs its field edits as saved without storing them
//         history-phantom keeps a history entry for each field edit without storing the edit (a plain INSERT)
//   processes_worker op <operation> <home> loop|once [file size limit]
//       One of the operations below, over and over until killed ("loop", after printing "ready"), or once
//       ("once", then "done"); a file size limit applies to everything the process writes from the operation on.
//       rename-gauges and rename-jigs rename the table's first row and add a new row under its old identity.

#include "common/RawDb.h"
#include "common/TestHome.h"
#include "common/WindowViews.h"
#include "gauges/Gauges.h"
#include "help/CorvaneControlHelpEdit.h"
#include "platform/HomeFiles.h"
#include "registers/CorvaneControlClearLocks.h"
#include "registers/CorvaneDatabaseRepair.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>
#include <ctime>
#include <map>
#include <signal.h>
#include <sys/resource.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Nanoseconds on the clock that every process of the machine shares.
qint64 now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Answers as the user at the workstation: OK, Yes; the queued text to an input box; the file set beforehand to a
// file dialog. Prints every message box; a "Record Lock" refusal is counted, not printed.
class UserDialogs final : public Dialogs {
public:
    Answer message(const Message& message) override {
        if (message.text.startsWith(QLatin1String("Record In Use by "))) {
            ++refused;
        } else if (message.title == QLatin1String("Corvane Control Clear All Locks")) {
            // Clear Locks' own question and the count it clears: the user goes on.
        } else if (countBusy && message.text.contains(QLatin1String("stayed locked for"))) {
            // Another workstation kept the file locked past the busy timeout: this workstation was told to try
            // again later, and did not take what it asked for as done.
            ++busy;
        } else {
            others << message.text;
            say(QStringLiteral("told: ") + QString(message.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
        return message.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    QString input(const QString&, const QString&, const QString&) override {
        return inputs.isEmpty() ? QString() : inputs.takeFirst();
    }
    QString openFile(const FileRequest&) override { return file; }
    QString saveFile(const FileRequest&) override { return file; }
    PauseAnswer pause(const QString&, QWidget*, const QRect&) override { return PauseAnswer::Continue; }

    int refused = 0;
    bool countBusy = false;
    int busy = 0;
    QStringList others;
    QStringList inputs;
    QString file;
};

// ---- stress ----

enum class Fault { None, TakeHeldRows, UnsavedEdits, HistoryPhantom };

// A register window of this workstation: its views and the row it holds, as the log tells it.
struct Desk {
    Desk(const TableInfo& table_, const QString& path, const QString& reference, Dialogs& dialogs)
        : table(table_), views(table_, path, reference, dialogs) {}
    const TableInfo& table;
    WindowViews views;
    std::optional<qint64> held;
    qint64 since = 0;
};

class StressRun {
public:
    StressRun(const QString& home, quint32 seed, const QString& logPath, Fault fault)
        : m_files(home), m_path(m_files.ResolveDatabasePath()), m_reference(m_files.lockReference()), m_random(seed),
          m_log(logPath), m_raw(m_path), m_fault(fault) {
        m_dialogs.countBusy = true;
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Text))
            qFatal("cannot write the log %s", qPrintable(logPath));
        m_out.setDevice(&m_log);
        for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
            m_desks.push_back(std::make_unique<Desk>(*table, m_path, m_reference, m_dialogs));
            m_desks.back()->views.activate();
        }
    }

    int run(int seconds) {
        const qint64 end = now() + qint64(seconds) * 1000000000;
        while (now() < end) {
            Desk& desk = *m_desks.at(m_random.bounded(2));
            ++m_operations;
            const int pick = int(m_random.bounded(100));
            const bool onHeld = desk.held && desk.views.display->currentKey() == desk.held;
            if (pick < 6)
                add(desk);
            else if (pick < 10 && onHeld)
                remove(desk);
            else if (pick < 12)
                activate(desk);
            else if (pick < 40 || !onHeld)
                open(desk);
            else if (pick < 65 && &desk.table == &gaugesTable())
                increment(desk);
            else if (pick < 75 && &desk.table == &gaugesTable())
                calibrate(desk);
            else
                edit(desk);
        }
        for (auto& desk : m_desks) {
            endHold(*desk);
            desk->views.locks->releaseOnClose();
        }
        m_out.flush();
        say(QStringLiteral("operations=%1 refused=%2 busy=%3 others=%4")
                .arg(m_operations)
                .arg(m_dialogs.refused)
                .arg(m_dialogs.busy)
                .arg(m_dialogs.others.size()));
        return m_dialogs.others.isEmpty() ? 0 : 1;
    }

private:
    // A hold is logged from just after the call that stamped the row to just before the call that may release it,
    // so the logged interval lies inside the time the row really carried this workstation's stamp.
    void endHold(Desk& desk) {
        if (!desk.held)
            return;
        m_out << "hold " << desk.table.table << ' ' << *desk.held << ' ' << desk.since << ' ' << now() << '\n';
        desk.held.reset();
    }
    void startHold(Desk& desk) {
        desk.held = desk.views.locks->stampedRow();
        desk.since = now();
    }

    void open(Desk& desk) {
        if (!m_identities.contains(&desk.table) || m_random.bounded(20) == 0)
            m_identities[&desk.table] =
                m_raw.column(QStringLiteral("SELECT %1 FROM %2").arg(desk.table.idField, desk.table.table));
        const QStringList& ids = m_identities[&desk.table];
        if (ids.isEmpty())
            return add(desk);
        QString identity = ids.at(m_random.bounded(ids.size()));
        if (m_fault == Fault::TakeHeldRows) {
            const QStringList held = m_raw.column(QStringLiteral("SELECT %1 FROM %2 WHERE %3 <> '' AND %3 <> ?")
                                                      .arg(desk.table.idField, desk.table.table, kLockField),
                                                  {m_reference});
            if (!held.isEmpty()) {
                identity = held.at(m_random.bounded(held.size()));
                m_raw.exec(QStringLiteral("UPDATE %1 SET %2 = '' WHERE %3 = ?")
                               .arg(desk.table.table, kLockField, desk.table.idField),
                           {identity});
            }
        }
        endHold(desk);
        desk.views.locks->OpenWithLock(identity);
        startHold(desk);
    }
    void add(Desk& desk) {
        const QString identity = QStringLiteral("W%1-%2").arg(m_reference).arg(++m_added);
        endHold(desk);
        desk.views.locks->OpenWithLock(identity);
        startHold(desk);
        // The window shows the row added, held; so does the lock view.
        if (desk.held && desk.views.txtLockedRecordID->text() == identity)
            m_out << "add " << desk.table.table << ' ' << *desk.held << ' ' << identity << ' ' << now() << '\n';
    }
    void remove(Desk& desk) {
        const qint64 key = *desk.held;
        endHold(desk);
        const bool deleted = desk.views.display->Delete();
        if (deleted)
            m_out << "delete " << desk.table.table << ' ' << key << ' ' << now() << '\n';
        desk.views.locks->OpenFirstFreeRow();
        startHold(desk);
    }
    void activate(Desk& desk) {
        endHold(desk);
        desk.views.activate();
        startHold(desk);
    }
    // A direct store into the held row, as the windows make theirs; true when the save reported it stored.
    bool store(Desk& desk, const QString& column, const QVariant& value) {
        RecordView& display = *desk.views.display;
        if (!display.Edit())
            return false;
        display.setField(column, value);
        return display.Update();
    }
    void increment(Desk& desk) {
        const int slot = int(m_random.bounded(kGaugeSlots));
        const QString column = gaugeSlotColumn("Use", slot);
        const double use = desk.views.display->value(column).toDouble();
        // Counted against a clock number of this workstation's own, as the window's "Increment use" counts one.
        const QString clock = QStringLiteral("%1.%2").arg(m_reference).arg(++m_uses);
        desk.views.display->countUse(slot, clock);
        if (store(desk, column, use + 1))
            m_out << "inc " << desk.table.table << ' ' << *desk.held << ' ' << slot << ' ' << now() << ' ' << clock
                  << '\n';
    }
    void calibrate(Desk& desk) {
        const QString column = gaugeSlotColumn("CalDate", int(m_random.bounded(kGaugeSlots)));
        const QDate date = QDate(2020, 1, 1).addDays(m_random.bounded(2000));
        if (store(desk, column, date))
            logEdit(desk, column, date.toString(Qt::ISODate));
    }
    void edit(Desk& desk) {
        static const QStringList jigColumns{QStringLiteral("Location"), QStringLiteral("Description"),
                                            QStringLiteral("Comments")};
        static const char* const stems[] = {"GaugeNo", "Loc", "ClockNo"};
        const QString column = &desk.table == &jigsTable()
                                   ? jigColumns.at(m_random.bounded(jigColumns.size()))
                                   : gaugeSlotColumn(stems[m_random.bounded(3)], int(m_random.bounded(kGaugeSlots)));
        const QString value = QStringLiteral("%1.%2").arg(m_reference).arg(++m_edits);
        if (m_fault == Fault::HistoryPhantom) {
            m_raw.exec(QStringLiteral("INSERT INTO History (Identity, At, Station, TableName, Action, Field, NewValue) "
                                      "VALUES (?, ?, ?, ?, 'Change', ?, ?)"),
                       {desk.views.display->value(desk.table.idField), QStringLiteral("2026-01-01T00:00:00.000Z"),
                        m_reference, desk.table.table, column, value});
            return;
        }
        if (m_fault == Fault::UnsavedEdits || store(desk, column, value))
            logEdit(desk, column, value);
    }
    void logEdit(Desk& desk, const QString& column, const QString& value) {
        m_out << "edit " << desk.table.table << ' ' << *desk.held << ' ' << column << ' ' << value << ' ' << now()
              << '\n';
    }

    HomeFiles m_files;
    QString m_path;
    QString m_reference;
    QRandomGenerator m_random;
    QFile m_log;
    QTextStream m_out;
    RawDb m_raw;
    Fault m_fault;
    UserDialogs m_dialogs;
    std::vector<std::unique_ptr<Desk>> m_desks;
    QHash<const TableInfo*, QStringList> m_identities;
    qint64 m_operations = 0;
    int m_added = 0;
    int m_uses = 0;
    int m_edits = 0;
};

// ---- one operation, looped or once ----

// Every write from here on fails past this many bytes of a file, as on a full disk; the write is refused with an
// error instead of the signal that would end the process.
void limitFileSize(qint64 bytes) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        qFatal("cannot limit the file size");
}

QString helpText(const QString& generation) {
    QStringList lines;
    for (int i = 0; i < 800; ++i)
        lines << QStringLiteral("generation %1 line %2 of the help text").arg(generation).arg(i);
    return lines.join(QLatin1Char('\n'));
}

int operation(const QString& name, const QString& home, bool loop, std::optional<qint64> fileSize) {
    FakeShell shell(home);
    UserDialogs dialogs;
    const HomeFiles files(home);
    std::function<void(int)> step;

    std::unique_ptr<Gauges> gauges;
    const auto openGauges = [&] {
        gauges = std::make_unique<Gauges>(shell, dialogs);
        gauges->activate();
    };
    std::unique_ptr<CorvaneDatabaseRepair> repair;
    std::unique_ptr<CorvaneControlHelpEdit> help;
    std::unique_ptr<RawDb> raw;
    std::unique_ptr<WindowViews> views;
    const qint64 pid = QCoreApplication::applicationPid();

    if (name == QLatin1String("save")) {
        // The six references of one set, always written together.
        openGauges();
        gauges->locks().OpenWithLock(QStringLiteral("S-1"));
        step = [&](int n) {
            for (QLineEdit* field : gauges->txtGaugeNo)
                field->setText(QStringLiteral("gen %1.%2").arg(pid).arg(n));
            gauges->display->save();
        };
    } else if (name == QLatin1String("add")) {
        openGauges();
        step = [&](int n) {
            dialogs.inputs << QStringLiteral("A%1-%2").arg(pid).arg(n);
            gauges->cmdAddFind_Click();
        };
    } else if (name == QLatin1String("delete")) {
        // Loop: a set added, filled and deleted again. Once: the seeded set S-2 deleted.
        openGauges();
        step = [&](int n) {
            if (loop) {
                const QString id = QStringLiteral("D%1-%2").arg(pid).arg(n);
                dialogs.inputs << id;
                gauges->cmdAddFind_Click();
                // A new set is added, held and shown.
                for (QLineEdit* field : gauges->txtGaugeNo)
                    field->setText(id);
                gauges->display->save();
            } else {
                gauges->locks().OpenWithLock(QStringLiteral("S-2"));
            }
            gauges->cmdDelete_Click();
        };
    } else if (name == QLatin1String("rename-gauges") || name == QLatin1String("rename-jigs")) {
        // The table's first row renamed RENAMED, then a new row added under the identity it had.
        const TableInfo& table = name == QLatin1String("rename-jigs") ? jigsTable() : gaugesTable();
        views = std::make_unique<WindowViews>(table, files.ResolveDatabasePath(), QStringLiteral("R"), dialogs);
        step = [&views, &table](int) {
            views->activate();
            const QString first = views->display->value(table.idField).toString();
            views->locks->OpenWithLock(first);
            views->display->setField(table.idField, QStringLiteral("RENAMED"));
            views->locks->releaseOnClose();
            views->locks->OpenWithLock(first);
            views->locks->releaseOnClose();
        };
    } else if (name == QLatin1String("clearlocks")) {
        // Loop: every row stamped again by a workstation "X" between two runs of Clear Locks.
        raw = std::make_unique<RawDb>(files.ResolveDatabasePath());
        step = [&](int) {
            if (loop) {
                for (const TableInfo* table : {&gaugesTable(), &jigsTable()})
                    raw->exec(QStringLiteral("UPDATE %1 SET %2 = 'X'").arg(table->table, kLockField));
            }
            CorvaneControlClearLocks clear(shell, dialogs);
            clear.activate();
            clear.Command1_Click();
        };
    } else if (name == QLatin1String("repair")) {
        repair = std::make_unique<CorvaneDatabaseRepair>(shell, dialogs);
        repair->activate();
        step = [&](int) { repair->cmdActionRepair_Click(); };
    } else if (name == QLatin1String("transfer")) {
        openGauges();
        dialogs.file = files.pathOf(QStringLiteral("Gauges.csv"));
        step = [&](int) { gauges->cmdOutputToFile_Click(); };
    } else if (name == QLatin1String("help")) {
        help = std::make_unique<CorvaneControlHelpEdit>(home, dialogs);
        help->activate();
        step = [&](int n) {
            help->TextDisplay->setPlainText(helpText(QString::number(loop ? n + 1 : 999)));
            help->cmdSave_Click();
        };
    } else {
        say(QStringLiteral("unknown operation ") + name);
        return 2;
    }

    if (!dialogs.others.isEmpty())
        return 3; // the setup itself was refused
    if (fileSize)
        limitFileSize(*fileSize);
    if (loop) {
        say(QStringLiteral("ready"));
        for (int n = 0;; ++n)
            step(n);
    }
    step(0);
    say(QStringLiteral("done"));
    // Closed as the user closes it; on a full disk the stamp may stay (what the workstation is told then comes
    // after "done").
    if (gauges)
        gauges->close();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if ((args.size() == 6 || args.size() == 7) && args.at(1) == QLatin1String("stress")) {
        const QString named = args.value(6);
        const std::map<QString, Fault> faults{{QString(), Fault::None},
                                              {QStringLiteral("take-held-rows"), Fault::TakeHeldRows},
                                              {QStringLiteral("unsaved-edits"), Fault::UnsavedEdits},
                                              {QStringLiteral("history-phantom"), Fault::HistoryPhantom}};
        const auto fault = faults.find(named);
        if (fault == faults.end()) {
            std::fprintf(stderr, "processes_worker: no fault %s\n", qPrintable(named));
            return 2;
        }
        return StressRun(args.at(2), args.at(4).toUInt(), args.at(5), fault->second).run(args.at(3).toInt());
    }
    if ((args.size() == 5 || args.size() == 6) && args.at(1) == QLatin1String("op")) {
        std::optional<qint64> fileSize;
        if (args.size() == 6)
            fileSize = args.at(5).toLongLong();
        return operation(args.at(2), args.at(3), args.at(4) == QLatin1String("loop"), fileSize);
    }
    std::fprintf(stderr, "usage: processes_worker stress <home> <seconds> <seed> <log> [fault]\n"
                         "       processes_worker op <operation> <home> loop|once [file size limit]\n");
    return 2;
}
